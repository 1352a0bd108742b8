// A tool, not a test: renders every page of the update wizard in a language set, against a
// release on a loopback server, for looking at them.
//   quindrelo_wizard_sheet [output-folder] [language 1..6]...   (default /tmp/quindrelo-wizard, 1 2)

#include "LoopbackHttpServer.h"
#include "UpdateFixtures.h"

#include "lang/LanguageTables.h"
#include "ui/texts/FontFaces.h"
#include "ui/update/UpdateCommands.h"
#include "ui/update/WebUpdateWizard.h"
#include "ui/widgets/TextWindow.h"
#include "update/ProgramFiles.h"
#include "update/ReleasePublisher.h"
#include "update/UpdateSession.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void save(QWidget &widget, const QString &path)
{
    // Pending events are handled first so the grab shows the page as it stands after the last
    // click or font change.
    QApplication::processEvents();
    widget.grab().save(path);
}

// The wizard checks and downloads while the event loop runs: the page it moves to once done.
void waitForPage(const WebUpdateWizard &wizard, WebUpdateWizard::Page page)
{
    // qWaitFor keeps the event loop running for up to 30 seconds; on timeout there is only a
    // warning, so the next shot shows whatever page the wizard is on.
    if (!QTest::qWaitFor([&] { return wizard.page() == page; }, 30000))
        qWarning("the wizard did not reach page %d", int(page));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    ProgramText::setTexts(&LanguageTables::programMessage);
    const QStringList arguments = QApplication::arguments();
    const QString output = arguments.value(1, QStringLiteral("/tmp/quindrelo-wizard"));
    QList<int> languages;
    // Every argument after the output folder is read as a language number; text that is not a
    // number becomes 0. With none given, languages 1 and 2 are drawn.
    for (const QString &argument : arguments.mid(2))
        languages << argument.toInt();
    if (languages.isEmpty())
        languages = {1, 2};
    QDir().mkpath(output);

    QTemporaryDir dir;
    // The private key signs the published release; its public half is given to each session below
    // so the release can be checked.
    const updatetest::KeyPair key = updatetest::makeKeyPair(dir.path());
    // Two program files, of 300000 and 200000 bytes, make up the release, so the components and
    // download pages have two entries to list.
    updatetest::writeFile(dir.filePath(QStringLiteral("build/quindrelo")), QByteArray(300000, 'q'));
    updatetest::writeFile(dir.filePath(QStringLiteral("build/quindrelo-cli")), QByteArray(200000, 'c'));
    // Each notes file names its own code in its text, so every shot shows which language's notes
    // and licence the wizard picked.
    for (const char *code : {"PT", "DE", "EN", "SP", "FR", "IT"}) {
        updatetest::writeFile(dir.filePath(QStringLiteral("notes/whatsnew%1.txt").arg(QLatin1String(code))),
                              QByteArray("1.0.1.0 (") + code + ")\n- Faster start\n- Safer updates\n");
        updatetest::writeFile(dir.filePath(QStringLiteral("notes/eula%1.txt").arg(QLatin1String(code))),
                              QByteArray("Licence (") + code + ")\nThis program is offered as it is, without warranty.\n");
    }
    update::PublishRequest request;
    request.programFolder = dir.filePath(QStringLiteral("build"));
    request.releaseFolder = dir.filePath(QStringLiteral("release"));
    request.keyPath = key.privateKeyPath;
    request.version = QStringLiteral("1.0.1.0");
    request.files = QStringList{QStringLiteral("quindrelo"), QStringLiteral("quindrelo-cli")};
    request.notesFolder = dir.filePath(QStringLiteral("notes"));
    update::publishRelease(request);
    // The server hands out the folder that publishRelease has just written.
    LoopbackHttpServer server(request.releaseFolder);
    server.begin();

    const TranslationTable &table = LanguageTables::mainWindow();
    for (int language : languages) {
        ProgramText::setLanguage(language);
        const QString set = UpdateCommands::languageSetName(language);
        QHash<QString, QString> texts;
        for (const QString &name : WebUpdateWizard::textNames())
            texts.insert(name, table.find(set, name)->text(1));
        // Each language gets its own program folder, so one language's finished install does not
        // affect the next one.
        const QString program = dir.filePath(QStringLiteral("program%1").arg(language));
        QDir().mkpath(program);
        update::WebUpdate settings;
        settings.URL = server.url(update::DescriptionPath);
        settings.TimeoutMs = 1500;
        update::UpdateSession session(program, settings);
        session.publicKey = key.publicKey;
        WebUpdateWizard wizard(session, texts, update::languageIdFor(language));
        wizard.setWindowTitle(table.find(QStringLiteral("JvStrHolder"), QStringLiteral("Strings"))->list(language).value(60));
        QFont font = wizard.font();
        // Language 3 uses Tahoma and the others use Verdana, all bold at 12 pixels, set on the
        // wizard so its pages take it up.
        font.setFamilies(FontFaces::families(language == 3 ? QStringLiteral("Tahoma") : QStringLiteral("Verdana")));
        font.setBold(true);
        font.setPixelSize(12);
        wizard.setFont(font);
        wizard.show();
        const QString prefix = QDir(output).filePath(QStringLiteral("lang%1-").arg(language));
        save(wizard, prefix + QStringLiteral("1-welcome.png"));
        wizard.nextButton()->click();
        waitForPage(wizard, WebUpdateWizard::NewVersionPage);
        save(wizard, prefix + QStringLiteral("2-new-version.png"));
        // The licence button is optional. If several text windows open, each is saved to the same
        // file name, so only the last one stays.
        if (auto *viewer = wizard.findChild<QPushButton *>(QStringLiteral("LicensePopup"))) {
            viewer->click(); // the licence in the program's own text window
            for (QWidget *window : wizard.findChildren<TextWindow *>()) {
                save(*window, prefix + QStringLiteral("2-licence-window.png"));
                window->close();
            }
        }
        wizard.acceptLicense()->setChecked(true);
        wizard.nextButton()->click();
        save(wizard, prefix + QStringLiteral("3-components.png"));
        // The download page while a file hangs, then the failure it ends in.
        server.stall(QStringLiteral("/wuQuindrelo/quindrelo-cli"));
        // The timer fires 700 ms after the click, while the stalled file still hangs and before
        // the wizard reaches its message page.
        QTimer::singleShot(700, &wizard, [&] { save(wizard, prefix + QStringLiteral("4-downloading.png")); });
        wizard.nextButton()->click();
        waitForPage(wizard, WebUpdateWizard::MessagePage);
        save(wizard, prefix + QStringLiteral("6-failed.png"));
        wizard.close();

        // A second wizard shares the session, whose URL is then pointed at a healthy server, and
        // is taken through to the completed page. The two Next clicks go from the new-version page
        // to the components page and then into the download.
        WebUpdateWizard finished(session, texts, update::languageIdFor(language));
        finished.setFont(font);
        finished.setWindowTitle(wizard.windowTitle());
        finished.show();
        LoopbackHttpServer healthy(request.releaseFolder);
        healthy.begin();
        session.settings().URL = healthy.url(update::DescriptionPath);
        finished.nextButton()->click();
        waitForPage(finished, WebUpdateWizard::NewVersionPage);
        finished.acceptLicense()->setChecked(true);
        finished.nextButton()->click();
        finished.nextButton()->click();
        waitForPage(finished, WebUpdateWizard::CompletedPage);
        save(finished, prefix + QStringLiteral("5-completed.png"));
    }
    return 0;
}
