// The window's update command and the wizard, against a loopback server serving a release made
// by the publish command: the question and the notices (buttons, default, sound, texts with the
// TAB rules of the Portuguese messages), the language set and caption of the wizard, the failure
// notices, a wizard run from the welcome page to Restart, and a wizard button that fails.

#include "LoopbackHttpServer.h"
#include "UpdateFixtures.h"
#include "WindowFixture.h"

#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/update/UpdateCommands.h"
#include "ui/update/WebUpdateWizard.h"
#include "ui/widgets/MessageBox.h"
#include "ui/widgets/TextWindow.h"
#include "update/ProgramFiles.h"
#include "update/ReleasePublisher.h"
#include "update/TrustedSettings.h"
#include "update/UpdateError.h"
#include "update/WebUpdate.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// A loopback server with a release, and the environment that points a build at it. It starts
// with the running version, so that the run at start of a window made meanwhile finds nothing.
struct Server
{
    QTemporaryDir dir;
    updatetest::KeyPair key;
    std::unique_ptr<LoopbackHttpServer> http;

    Server()
    {
        key = updatetest::makeKeyPair(dir.path());
        updatetest::writeFile(dir.filePath(QStringLiteral("build/quindrelo")), "#!/bin/sh\nexit 0\n");
        updatetest::writeFile(dir.filePath(QStringLiteral("notes/whatsnewSP.txt")), "Novedades");
        updatetest::writeFile(dir.filePath(QStringLiteral("notes/eulaEN.txt")), "Licence terms");
        publish(QStringLiteral("1.0.0.0"));
        http = std::make_unique<LoopbackHttpServer>(dir.filePath(QStringLiteral("release")));
        if (!http->begin())
            qFatal("no loopback port");
        qputenv("QUINDRELO_UPDATE_URL", http->url().toString().toUtf8());
        qputenv("QUINDRELO_UPDATE_PUBLIC_KEY", key.publicKey.toBase64());
    }
    ~Server()
    {
        qunsetenv("QUINDRELO_UPDATE_URL");
        qunsetenv("QUINDRELO_UPDATE_PUBLIC_KEY");
    }

    void publish(const QString &version)
    {
        update::PublishRequest request;
        request.programFolder = dir.filePath(QStringLiteral("build"));
        request.releaseFolder = dir.filePath(QStringLiteral("release"));
        request.keyPath = key.privateKeyPath;
        request.version = version;
        request.files = QStringList{QStringLiteral("quindrelo")};
        request.notesFolder = dir.filePath(QStringLiteral("notes"));
        update::publishRelease(request);
    }
};

QString buttonsOf(const MessageRequest &request)
{
    QStringList names;
    for (MessageButton button : request.buttons)
        names << QString::number(int(button));
    return names.join(QLatin1Char(','));
}

// The run at start has ended (its check is not waited for by the window).
bool startChecked(WindowFixture &run)
{
    return QTest::qWaitFor([&run] { return !run.window->updateCommands()->isRunning(); }, 30000);
}

// After the run at start, the command's wizard as the program opens it (the question answered
// by the prompter's next answer), left for the test to drive; null when none opened.
WebUpdateWizard *openWizard(WindowFixture &run)
{
    UpdateCommands *commands = run.window->updateCommands();
    WebUpdateWizard *opened = nullptr;
    commands->runWizard = [&opened](WebUpdateWizard &wizard) {
        opened = &wizard;
        wizard.open();
    };
    if (!startChecked(run))
        return nullptr;
    commands->ActionUpdatesExecute();
    return QTest::qWaitFor([&] { return opened || !commands->isRunning(); }, 30000) ? opened : nullptr;
}

// Drives an open wizard to its download, accepting the licence; true once the download page
// shows the first bytes of the program file (which the server is to stall halfway).
bool downloadUnderWay(WebUpdateWizard &wizard)
{
    wizard.nextButton()->click(); // Start: the check
    if (!QTest::qWaitFor([&] { return wizard.page() == WebUpdateWizard::NewVersionPage; }, 30000))
        return false;
    wizard.acceptLicense()->setChecked(true);
    wizard.nextButton()->click();
    wizard.nextButton()->click(); // Get update
    QProgressBar *current = wizard.findChildren<QProgressBar *>().value(0);
    return wizard.page() == WebUpdateWizard::DownloadPage && current
           && QTest::qWaitFor([&] { return current->value() > 0; }, 30000);
}

const QString StalledFile = QStringLiteral("/wuQuindrelo/quindrelo");

// An update under way with a server that makes it wait: the command's check of a description
// that gets no answer, or the wizard's download of a file stalled halfway. True once it waits.
bool slowUpdate(Server &server, WindowFixture &run, bool downloading, QPointer<WebUpdateWizard> &wizard)
{
    if (!startChecked(run))
        return false;
    server.publish(QStringLiteral("1.0.1.0"));
    if (downloading) {
        server.http->stallHalfway(StalledFile);
        run.prompter.answer(MessageButton::Yes);
        wizard = openWizard(run);
        return wizard && downloadUnderWay(*wizard);
    }
    server.http->stall(update::DescriptionPath);
    // The check at start asked for the description too: waits for this command's own request.
    const qsizetype before = server.http->requests().size();
    run.window->updateCommands()->ActionUpdatesExecute();
    return QTest::qWaitFor([&] {
        return server.http->requests().size() > before && server.http->requests().last().endsWith(update::DescriptionPath);
    }, 30000);
}

const QString YesNoCancel = QStringLiteral("1,2,8");
const QString OkAlone = QStringLiteral("4");

} // namespace

class TestUpdateCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!update::isTestBuild())
            QSKIP("a release build: only a test build (-DQUINDRELO_TEST_BUILD=ON) takes the update key from the environment");
    }

    void aBuildWithoutServerSaysSo()
    {
        qunsetenv("QUINDRELO_UPDATE_URL");
        WindowFixture run;
        run.window->updateCommands()->ActionUpdatesExecute();
        QCOMPARE(run.prompter.requests.size(), 1);
        const MessageRequest &notice = run.prompter.requests.first();
        QCOMPARE(buttonsOf(notice), OkAlone);
        QCOMPARE(notice.caption, QStringLiteral("Informação"));
        QCOMPARE(notice.text, QStringLiteral("Esta versão do programa não tem servidor de actualizações."));
    }

    void theCommandAsksAndTells_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("serverVersion"); // empty: server down
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<int>("sound");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        const QString tab = QStringLiteral("\t");
        QTest::newRow("pt newer") << 1 << "1.0.1.0" << YesNoCancel << 2 << int(DialogType::Confirmation)
                                  << "Está disponível uma nova versão." + tab + "\r\rActualizar agora?" + tab;
        QTest::newRow("en newer") << 3 << "1.0.1.0" << YesNoCancel << 2 << int(DialogType::Confirmation)
                                  << "A new version is available.\r\rUpdate now?";
        QTest::newRow("pt same") << 1 << "1.0.0.0" << OkAlone << 0 << int(DialogType::Information)
                                 << "Não existe nova versão." + tab + "\r\rO programa está actualizado." + tab;
        QTest::newRow("en older") << 3 << "0.9.0.0" << OkAlone << 0 << int(DialogType::Information)
                                  << "There is no new version.\r\rThe program is up to date.";
        QTest::newRow("en down") << 3 << "" << OkAlone << 0 << int(DialogType::Error)
                                 << "The update server could not be reached.\r\r";
        QTest::newRow("de down") << 2 << "" << OkAlone << 0 << int(DialogType::Error)
                                 << "Der Update-Server konnte nicht erreicht werden.\r\r";
        // A server that answers, but badly, is not one out of reach: the command says what happened.
        QTest::newRow("en too slow") << 3 << "drip" << OkAlone << 0 << int(DialogType::Error)
                                     << "The update server is too slow: the update did not arrive in time.";
        QTest::newRow("fr too slow") << 5 << "drip" << OkAlone << 0 << int(DialogType::Error)
                                     << "Le serveur de mises à jour est trop lent";
        QTest::newRow("en cut off") << 3 << "cut" << OkAlone << 0 << int(DialogType::Error)
                                    << "The description of the update arrived incomplete: the transfer was cut off.";
        QTest::newRow("pt cut off") << 1 << "cut" << OkAlone << 0 << int(DialogType::Error)
                                    << "A descrição da actualização chegou incompleta";
        QTest::newRow("en too large") << 3 << "large" << OkAlone << 0 << int(DialogType::Error)
                                      << "The update was refused";
    }
    void theCommandAsksAndTells()
    {
        QFETCH(int, language);
        QFETCH(QString, serverVersion);
        QFETCH(QString, buttons);
        QFETCH(int, sound);
        QFETCH(int, type);
        QFETCH(QString, text);
        Server server;
        if (serverVersion.isEmpty()) {
            QUrl down = server.http->url();
            down.setPort(closedLoopbackPort());
            qputenv("QUINDRELO_UPDATE_URL", down.toString().toUtf8());
        }
        WindowFixture run(0, 0, WindowFixture::settingsWith(language, QStringLiteral("AtNumber"), true));
        QVERIFY(startChecked(run)); // the run at start found the running version
        if (!serverVersion.isEmpty())
            server.publish(serverVersion.front().isDigit() ? serverVersion : QStringLiteral("1.0.1.0"));
        bool wizardShown = false;
        UpdateCommands *commands = run.window->updateCommands();
        commands->runWizard = [&](WebUpdateWizard &) { wizardShown = true; };
        const QString description = server.dir.filePath(QStringLiteral("release/wuQuindrelo/Quindrelo.INF"));
        if (serverVersion == QLatin1String("drip")) {
            server.http->drip(update::DescriptionPath, 200); // minutes for the whole description
            commands->session().settings().DescriptionDeadlineMs = 800;
        } else if (serverVersion == QLatin1String("cut")) {
            server.http->cutOff(update::DescriptionPath);
        } else if (serverVersion == QLatin1String("large")) {
            updatetest::writeFile(description, readFile(description) + QByteArray(update::MaximumSignedDescriptionSize, ';'));
        }
        run.prompter.answer(buttons == YesNoCancel ? MessageButton::Cancel : MessageButton::Ok);
        commands->ActionUpdatesExecute();
        QVERIFY(commands->isRunning()); // the command returns while the server answers
        QTRY_VERIFY_WITH_TIMEOUT(!commands->isRunning(), 30000);

        QCOMPARE(run.prompter.requests.size(), 1);
        const MessageRequest &request = run.prompter.requests.first();
        QCOMPARE(buttonsOf(request), buttons);
        QCOMPARE(request.defaultIndex, 0);
        QCOMPARE(request.soundIndex, sound);
        QCOMPARE(int(request.type), type);
        QCOMPARE(request.caption, run.window->messages()->at(5));
        QVERIFY2(request.text.startsWith(text), qPrintable(request.text));
        if (type == int(DialogType::Error))
            QVERIFY(request.text.size() > text.size()); // the reason follows
        QVERIFY(!wizardShown); // Cancel behaves like No
    }

    // The run at start with a server that hangs or that is not there: the window appears while
    // the check still runs, nothing is asked or told, the log has the reason.
    void theStartIsQuickAndQuietWhenTheServerCannotBeReached_data()
    {
        QTest::addColumn<bool>("hangs");
        QTest::newRow("server hangs") << true;
        QTest::newRow("server down") << false;
    }
    void theStartIsQuickAndQuietWhenTheServerCannotBeReached()
    {
        QFETCH(bool, hangs);
        Server server;
        server.publish(QStringLiteral("1.0.1.0"));
        if (hangs) {
            server.http->stall(update::DescriptionPath);
        } else {
            QUrl down = server.http->url();
            down.setPort(closedLoopbackPort());
            qputenv("QUINDRELO_UPDATE_URL", down.toString().toUtf8());
        }
        WindowFixture run;
        QVERIFY(run.window->isVisible());
        if (hangs)
            QVERIFY(run.window->updateCommands()->isRunning());
        QVERIFY(startChecked(run));
        QVERIFY(run.prompter.requests.isEmpty());
        QCOMPARE(run.window->updateCommands()->session().lastCheck().kind, update::CheckOutcome::Kind::Unreachable);
        QVERIFY(readFile(run.folder.filePath(QStringLiteral("WUPDATE.LOG"))).contains("Server not reached"));
    }

    // The run at start that finds a newer version opens the wizard in the saved language (the
    // answer comes after the settings are read), over the window; once the files are fetched
    // Enter restarts rather than exits.
    void theStartsWizardSpeaksTheSavedLanguageOverTheWindow_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("languageId");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("next");
        QTest::newRow("German") << 2 << "DE" << "Programmaktualisierung" << "Eine neuere Version wurde gefunden" << "Weiter";
        QTest::newRow("French") << 5 << "FR" << "Mise à jour du programme" << "Une nouvelle version est disponible"
                                << "Suivant";
        QTest::newRow("Portuguese") << 1 << "PT" << "Actualização do programa" << "Nova versão encontrada" << "Próximo";
    }
    void theStartsWizardSpeaksTheSavedLanguageOverTheWindow()
    {
        QFETCH(int, language);
        QFETCH(QString, languageId);
        QFETCH(QString, caption);
        QFETCH(QString, found);
        QFETCH(QString, next);
        Server server;
        server.publish(QStringLiteral("1.0.1.0"));
        WindowFixture run(0, 0, WindowFixture::settingsWith(language, QStringLiteral("AtNumber"), true));
        QPointer<WebUpdateWizard> wizard;
        QTRY_VERIFY_WITH_TIMEOUT(wizard = run.window->findChild<WebUpdateWizard *>(), 30000);
        QTRY_VERIFY(wizard->isVisible());
        QCOMPARE(wizard->page(), WebUpdateWizard::NewVersionPage);
        QCOMPARE(run.window->updateCommands()->session().settings().LanguageID, languageId);
        QCOMPARE(wizard->windowTitle().trimmed(), caption);
        QCOMPARE(wizard->text(QStringLiteral("NewVersionFound")), found);
        QCOMPARE(wizard->nextButton()->text(), next);
        const QPoint offCentre = wizard->frameGeometry().center() - run.window->frameGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 8, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

        wizard->acceptLicense()->setChecked(true);
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton); // Get update: disabled while it fetches
        QTRY_COMPARE_WITH_TIMEOUT(wizard->page(), WebUpdateWizard::CompletedPage, 30000);
        QCOMPARE(wizard->focusWidget(), static_cast<QWidget *>(wizard->nextButton()));
        QCOMPARE(wizard->nextButton()->text(), wizard->text(QStringLiteral("RestartButton")));
        wizard->reject();
        QTRY_VERIFY(!run.window->updateCommands()->isRunning());
        QVERIFY(run.prompter.requests.isEmpty());
    }

    // A description the server answers with but that cannot be used is told at start, as a
    // warning in the saved language with the reason; the program goes on.
    void aRefusedDescriptionAtStartIsToldInTheSavedLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("German, tampered") << 2 << "tampered" << "Das Update wurde abgelehnt"
                                          << "die Signatur der Update-Beschreibung ist ungültig" << QByteArray("Description refused");
        QTest::newRow("French, unsigned") << 5 << "unsigned" << "La mise à jour a été refusée"
                                          << "la description de la mise à jour ne porte aucune signature"
                                          << QByteArray("Description refused");
        QTest::newRow("Italian, not found") << 6 << "missing" << "Il server di aggiornamento ha risposto"
                                            << "il server ha risposto 404" << QByteArray("Description not served");
        QTest::newRow("English, not found") << 3 << "missing" << "The update server answered but did not deliver"
                                            << "the server answered 404" << QByteArray("Description not served");
    }
    void aRefusedDescriptionAtStartIsToldInTheSavedLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, fault);
        QFETCH(QString, headline);
        QFETCH(QString, reason);
        QFETCH(QByteArray, logged);
        Server server;
        server.publish(QStringLiteral("1.0.1.0"));
        const QString description = server.dir.filePath(QStringLiteral("release/wuQuindrelo/Quindrelo.INF"));
        if (fault == QLatin1String("tampered")) {
            updatetest::patchBytes(description, "version=1.0.1.0", "version=1.0.2.0");
        } else if (fault == QLatin1String("unsigned")) {
            const QByteArray signedText = readFile(description);
            updatetest::writeFile(description, signedText.left(signedText.indexOf("[signature]")));
        } else {
            QVERIFY(QFile::remove(description));
        }
        WindowFixture run(0, 0, WindowFixture::settingsWith(language, QStringLiteral("AtNumber"), true));
        QVERIFY(startChecked(run));

        QCOMPARE(run.prompter.requests.size(), 1);
        const MessageRequest &notice = run.prompter.requests.first();
        QCOMPARE(int(notice.type), int(DialogType::Warning));
        QCOMPARE(buttonsOf(notice), OkAlone);
        QCOMPARE(notice.caption, run.window->messages()->at(MessageIndex::Attention));
        QVERIFY2(notice.text.startsWith(headline), qPrintable(notice.text));
        QVERIFY2(notice.text.contains(reason), qPrintable(notice.text));
        QVERIFY(!run.window->findChild<WebUpdateWizard *>());
        QVERIFY(run.window->isVisible());
        QVERIFY(readFile(run.folder.filePath(QStringLiteral("WUPDATE.LOG"))).contains(logged));
    }

    void spanishRunsTheSpanishWizard()
    {
        Server server;
        WindowFixture run(0, 0, WindowFixture::settingsWith(4, QStringLiteral("AtNumber"), true));
        QVERIFY(startChecked(run)); // the run at start found the running version
        server.publish(QStringLiteral("1.0.1.0"));
        UpdateCommands *commands = run.window->updateCommands();
        QString caption, welcome, start;
        commands->runWizard = [&](WebUpdateWizard &wizard) {
            caption = wizard.windowTitle();
            welcome = wizard.text(QStringLiteral("Welcome"));
            start = wizard.nextButton()->text();
        };
        run.prompter.answer(MessageButton::Yes);
        commands->ActionUpdatesExecute();
        QTRY_VERIFY_WITH_TIMEOUT(!caption.isEmpty(), 30000);
        QCOMPARE(commands->session().settings().LanguageID, QStringLiteral("SP"));
        QCOMPARE(caption, QStringLiteral("Actualización del programa"));
        QCOMPARE(welcome, QStringLiteral("Presione iniciar para buscar actualizaciones disponibles de la aplicación ..."));
        QCOMPARE(start, QStringLiteral("Iniciar"));
    }

    void theWizardRunsFromWelcomeToRestart()
    {
        Server server;
        WindowFixture run(0, 0, WindowFixture::settingsWith(3, QStringLiteral("AtNumber"), true));
        QVERIFY(startChecked(run)); // the run at start found the running version
        server.publish(QStringLiteral("1.0.1.0"));
        UpdateCommands *commands = run.window->updateCommands();
        run.prompter.answer(MessageButton::Yes);
        run.prompter.answer(MessageButton::Ok);
        QPointer<WebUpdateWizard> wizard = openWizard(run);
        QVERIFY(wizard);
        QCOMPARE(wizard->page(), WebUpdateWizard::WelcomePage);
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton); // Start: the check
        QTRY_COMPARE_WITH_TIMEOUT(wizard->page(), WebUpdateWizard::NewVersionPage, 30000);
        QVERIFY(!wizard->nextButton()->isEnabled()); // the licence is not accepted yet
        wizard->acceptLicense()->setChecked(true);
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
        QCOMPARE(wizard->page(), WebUpdateWizard::ComponentsPage);
        QCOMPARE(wizard->nextButton()->text(), QStringLiteral("Get update"));
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton); // downloads
        QTRY_COMPARE_WITH_TIMEOUT(wizard->page(), WebUpdateWizard::CompletedPage, 30000);
        QCOMPARE(wizard->nextButton()->text(), QStringLiteral("Restart"));
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!commands->isRunning(), 30000);
        QVERIFY(!wizard); // it deleted itself
        // The files are staged and checked; the window closed for the updater, which this
        // temporary program folder lacks: that is said, and nothing was replaced.
        const QString staging = run.folder.filePath(update::StagingFolderName);
        QCOMPARE(readFile(staging + QStringLiteral("/files/quindrelo")), QByteArray("#!/bin/sh\nexit 0\n"));
        QVERIFY(!run.window->isVisible());
        QCOMPARE(run.prompter.requests.size(), 2);
        QCOMPARE(run.prompter.requests.last().text, QStringLiteral("The updater could not be started. Nothing was changed."));
        QVERIFY(!QFileInfo::exists(run.folder.filePath(QStringLiteral("quindrelo"))));
    }

    // Answers from the environment (an update without a person at the screen) are only those a
    // person could give: Start, then the licence accepted before Next. An answer the wizard
    // cannot take closes it with nothing fetched.
    void theWizardTakesItsAnswersFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("answers");
        QTest::addColumn<bool>("staged");
        QTest::newRow("licence accepted") << "next accept next next next" << true;
        QTest::newRow("licence not accepted") << "next next next next" << false;
        QTest::newRow("cancelled before the download") << "next accept next cancel next" << false;
        QTest::newRow("an answer no button gives") << "next yes" << false;
    }
    void theWizardTakesItsAnswersFromTheEnvironment()
    {
        QFETCH(QString, answers);
        QFETCH(bool, staged);
        Server server;
        WindowFixture run(0, 0, WindowFixture::settingsWith(3, QStringLiteral("AtNumber"), true));
        QVERIFY(startChecked(run)); // the run at start found the running version
        server.publish(QStringLiteral("1.0.1.0"));
        qputenv("QUINDRELO_UPDATE_WIZARD_ANSWERS", answers.toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("QUINDRELO_UPDATE_WIZARD_ANSWERS"); });
        run.prompter.answer(MessageButton::Yes);
        run.prompter.answer(MessageButton::Ok);
        run.window->updateCommands()->ActionUpdatesExecute();
        QVERIFY(run.window->updateCommands()->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!run.window->updateCommands()->isRunning(), 30000);

        QCOMPARE(QFileInfo::exists(run.folder.filePath(update::StagingFolderName + QStringLiteral("/files/quindrelo"))),
                 staged);
        QCOMPARE(run.window->isVisible(), !staged);
        // Restart asked for the updater, which this temporary program folder lacks.
        QCOMPARE(run.prompter.requests.size(), staged ? 2 : 1);
    }

    // "View in Notepad" shows the licence in a window of the program's own: nothing is written to
    // disk and no other program is needed.
    void theLicenceOpensInAWindowOfItsOwn()
    {
        Server server;
        WindowFixture run(0, 0, WindowFixture::settingsWith(3, QStringLiteral("AtNumber"), true));
        QVERIFY(startChecked(run));
        server.publish(QStringLiteral("1.0.1.0"));
        run.prompter.answer(MessageButton::Yes);
        QPointer<WebUpdateWizard> wizard = openWizard(run);
        QVERIFY(wizard);
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton); // the check
        QTRY_COMPARE_WITH_TIMEOUT(wizard->page(), WebUpdateWizard::NewVersionPage, 30000);
        // A temporary folder of this test's own: other tests running beside it write to /tmp.
        QTemporaryDir temp;
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const auto restoreTmpdir = qScopeGuard([&] { tmpdir.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", tmpdir); });
        QCOMPARE(QDir::tempPath(), temp.path());
        auto *licenseViewer = wizard->findChild<QPushButton *>(QStringLiteral("LicensePopup"));
        QVERIFY(licenseViewer);
        QTest::mouseClick(licenseViewer, Qt::LeftButton);
        const QList<TextWindow *> windows = wizard->findChildren<TextWindow *>();
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows[0]->isVisible());
        QCOMPARE(windows[0]->windowTitle(), wizard->text(QStringLiteral("License")));
        QCOMPARE(windows[0]->text(), QStringLiteral("Licence terms"));
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        wizard->reject();
    }

    // A handler of the wizard that fails, with any kind of exception, leaves the wizard on its
    // page and the failure is shown in the program's error box.
    void aFailingWizardButtonIsReportedAndTheWizardGoesOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("update error") << 0 << QStringLiteral("The viewer is gone.");
        QTest::newRow("standard exception") << 1 << QStringLiteral("no viewer");
        QTest::newRow("anything else") << 2 << QString();
    }

    void aFailingWizardButtonIsReportedAndTheWizardGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        Server server;
        WindowFixture run(0, 0, WindowFixture::settingsWith(3, QStringLiteral("AtNumber"), true));
        QVERIFY(startChecked(run)); // the run at start found the running version
        server.publish(QStringLiteral("1.0.1.0"));
        run.prompter.answer(MessageButton::Yes);
        run.prompter.answer(MessageButton::Ok);
        QPointer<WebUpdateWizard> wizard = openWizard(run);
        QVERIFY(wizard);
        wizard->openInViewer = [kind](const QString &, const QString &) {
            if (kind == 0)
                throw update::UpdateError(QStringLiteral("The viewer is gone."));
            if (kind == 1)
                throw std::runtime_error("no viewer");
            throw 7;
        };
        QTest::mouseClick(wizard->nextButton(), Qt::LeftButton); // the check
        QTRY_COMPARE_WITH_TIMEOUT(wizard->page(), WebUpdateWizard::NewVersionPage, 30000);
        QPushButton *licenseViewer = nullptr;
        for (QPushButton *button : wizard->findChildren<QPushButton *>())
            if (button->text() == wizard->text(QStringLiteral("LicensePopup")))
                licenseViewer = button;
        QVERIFY(licenseViewer);
        QTest::mouseClick(licenseViewer, Qt::LeftButton);
        QCOMPARE(wizard->page(), WebUpdateWizard::NewVersionPage);
        QCOMPARE(run.prompter.requests.size(), 2);
        QCOMPARE(int(run.prompter.requests.last().type), int(DialogType::Error));
        QCOMPARE(run.prompter.requests.last().text, text);
    }

    // Esc, the wizard's close button or its Cancel button during a download that makes no
    // progress: the request is aborted at once, the staging folder with the half-fetched file is
    // gone, nothing is replaced, the program goes on and can update again.
    void closingTheWizardDuringADownloadCancelsIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close button") << "close";
        QTest::newRow("Cancel button") << "cancel";
    }
    void closingTheWizardDuringADownloadCancelsIt()
    {
        QFETCH(QString, how);
        Server server;
        WindowFixture run(0, 0, WindowFixture::settingsWith(3, QStringLiteral("AtNumber"), true));
        QVERIFY(startChecked(run)); // the run at start found the running version
        server.publish(QStringLiteral("1.0.1.0"));
        server.http->stallHalfway(StalledFile);
        UpdateCommands *commands = run.window->updateCommands();
        run.prompter.answer(MessageButton::Yes);
        QPointer<WebUpdateWizard> wizard = openWizard(run);
        QVERIFY(wizard);
        QVERIFY(downloadUnderWay(*wizard));
        const QString staging = run.folder.filePath(update::StagingFolderName);
        QVERIFY(QFileInfo::exists(staging));
        QVERIFY(commands->session().isBusy());

        if (how == QLatin1String("esc"))
            QTest::keyClick(wizard, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            wizard->close();
        else
            QTest::mouseClick(wizard->cancelButton(), Qt::LeftButton);
        QVERIFY(!commands->session().isBusy());
        QVERIFY(!QFileInfo::exists(staging));
        QTRY_VERIFY(!wizard);
        QTRY_VERIFY(!commands->isRunning());
        QVERIFY(run.window->isVisible()); // no restart
        QCOMPARE(run.prompter.requests.size(), 1); // the question alone: no failure to tell
        QVERIFY(!QFileInfo::exists(run.folder.filePath(QStringLiteral("quindrelo"))));
        QVERIFY(!QFileInfo::exists(staging));

        // The next command runs as usual.
        run.prompter.answer(MessageButton::No);
        commands->ActionUpdatesExecute();
        QTRY_VERIFY_WITH_TIMEOUT(!commands->isRunning(), 30000);
        QCOMPARE(run.prompter.requests.size(), 2);
        QCOMPARE(run.prompter.requests.last().type, DialogType::Confirmation);
    }

    // Help › Updates or the check at start while an update runs (its check waiting for the
    // server, or its wizard downloading) is refused in the user's language; the server is not
    // asked again and the running update goes on.
    void aSecondUpdateIsRefusedWhileOneRuns_data()
    {
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<bool>("atStart");
        QTest::newRow("command during the check") << false << false;
        QTest::newRow("command during the download") << true << false;
        QTest::newRow("start's check during the check") << false << true;
        QTest::newRow("start's check during the download") << true << true;
    }
    void aSecondUpdateIsRefusedWhileOneRuns()
    {
        QFETCH(bool, downloading);
        QFETCH(bool, atStart);
        Server server;
        WindowFixture run(0, 0, WindowFixture::settingsWith(2, QStringLiteral("AtNumber"), true));
        UpdateCommands *commands = run.window->updateCommands();
        QPointer<WebUpdateWizard> wizard;
        QVERIFY(slowUpdate(server, run, downloading, wizard));
        const qsizetype told = run.prompter.requests.size();
        const qsizetype asked = server.http->requests().size();

        if (atStart)
            commands->DoUpdate();
        else
            commands->ActionUpdatesExecute();
        QCOMPARE(run.prompter.requests.size(), told + 1);
        QCOMPARE(run.prompter.requests.last().text,
                 QStringLiteral("Es läuft bereits ein Update. Warten Sie, bis es beendet ist, oder schließen Sie sein Fenster."));
        QCOMPARE(server.http->requests().size(), asked);
        QVERIFY(commands->isRunning());
        QVERIFY(commands->session().isBusy());
        if (wizard)
            QCOMPARE(wizard->page(), WebUpdateWizard::DownloadPage);
        commands->session().cancel();
        if (wizard)
            wizard->reject();
        QTRY_VERIFY(!commands->isRunning());
    }

    // While the server is slow the program goes on handling its events, the user's input
    // included: a key typed into a box of the window arrives during the check and during the
    // download.
    void theWindowTakesInputDuringAFetch_data()
    {
        QTest::addColumn<bool>("downloading");
        QTest::newRow("during the check") << false;
        QTest::newRow("during the download") << true;
    }
    void theWindowTakesInputDuringAFetch()
    {
        QFETCH(bool, downloading);
        Server server;
        WindowFixture run(0, 0, WindowFixture::settingsWith(3, QStringLiteral("AtNumber"), true));
        UpdateCommands *commands = run.window->updateCommands();
        QPointer<WebUpdateWizard> wizard;
        QVERIFY(slowUpdate(server, run, downloading, wizard));
        auto *box = new QLineEdit(run.window.get());
        box->show();
        QCoreApplication::postEvent(box, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x")));
        bool timerFired = false;
        QTimer::singleShot(0, run.window.get(), [&timerFired] { timerFired = true; });
        QTRY_COMPARE(box->text(), QStringLiteral("x"));
        QTRY_VERIFY(timerFired);
        QVERIFY(commands->session().isBusy()); // still waiting for the server
        commands->session().cancel();
        if (wizard)
            wizard->reject();
        QTRY_VERIFY(!commands->isRunning());
    }

    void everyUpdateTextHasSixLanguages()
    {
        for (const char *name : {"NoUpdateServer", "ServerUnreachable", "UpdateRefused", "InstalledByPackageManager",
                                 "UpdaterNotStarted", "UpdateAlreadyRunning", "ServerTooSlow", "DescriptionCutOff",
                                 "DescriptionNotServed"}) {
            const TranslationRow *row = LanguageTables::update().find(QStringLiteral("UpdateMessages"), QLatin1String(name));
            QVERIFY2(row, name);
            for (int language = 1; language <= 6; ++language)
                QVERIFY2(!row->isEmpty(language), name);
        }
    }
};

QTEST_MAIN(TestUpdateCommands)
#include "tst_updatecommands.moc"
