/*
 * Builds and tears down a whole program run for UI tests: a temporary folder, optionally with
 * settings sealed in, then Startup, DataModule and MainWindow, in that order. start stops after
 * Startup when prepare returns true, which leaves window null, and isValid reports that. end
 * releases the parts in reverse order, window first. restart reuses the same folder, so what the
 * last run saved is read again.
 */
#include "WindowFixture.h"

#include "app/uSettings.h"
#include "data/Dataset.h"
#include "ui/ActionList.h"
#include "ui/widgets/MessageBox.h"

#include <QAction>
#include <QFile>
#include <QTest>

namespace {

// The sort keys written to the settings; only the key named by attribute gets 1.
const QStringList SortCommandNames = {"AtFormato", "AtGenero", "AtNomeOriginal", "AtNomeSerie", "AtNumber",
                                      "AtProducer", "AtSeasons", "AtYear", "AtSatisfaction"};

} // namespace

WindowFixture::WindowFixture(int series, int pictures, const QByteArray &settings, bool show,
                             const std::function<void(const QString &folder)> &beforeStart)
    : folder(series, pictures)
{
    if (!settings.isEmpty()) {
        const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(folder.path());
        const QString plain = folder.filePath("settings.plain");
        writeFile(plain, settings);
        uSettings::CryptFile(plain, paths.SettingsIniPath, uSettings::SettingsPassPhrase, true);
        QFile::remove(plain);
    }
    if (beforeStart)
        beforeStart(folder.path());
    start(show);
}

WindowFixture::~WindowFixture()
{
    end();
}

void WindowFixture::restart(bool show)
{
    end();
    start(show);
}

void WindowFixture::start(bool show)
{
    startup = std::make_unique<Startup>(folder.path(), notifier);
    if (startup->prepare({}))
        return;
    data = std::make_unique<DataModule>(folder.path(), notifier);
    window = std::make_unique<MainWindow>(*data, folder.path(), notifier);
    // Questions from the message box go to the fixture's scripted prompter.
    window->messageBox()->setPrompter(&prompter);
    if (show)
        window->show();
}

void WindowFixture::end()
{
    window.reset();
    data.reset();
    startup.reset();
}

QByteArray WindowFixture::defaultSettings()
{
    return settingsWith(1, QStringLiteral("AtNumber"), true);
}

QByteArray WindowFixture::settingsWith(int language, const QString &attribute, bool ascending)
{
    // For example, settingsWith(2, "AtYear", false) writes Lang=2, AtAscendent=0, AtDescendant=1
    // and AtYear=1, with every other sort key at 0.
    QByteArray text = "[General]\nLang=" + QByteArray::number(language) + "\nLeft=0\nTop=0\n";
    text += QByteArray("AtAscendent=") + (ascending ? "1" : "0") + "\n";
    text += QByteArray("AtDescendant=") + (ascending ? "0" : "1") + "\n";
    for (const QString &name : SortCommandNames)
        text += name.toLatin1() + "=" + (name == attribute ? "1" : "0") + "\n";
    return text;
}

void WindowFixture::trigger(const QString &command) const
{
    // The actions are refreshed first, so their enabled state follows the window's current state
    // before it is checked.
    window->actionList()->updateActions();
    QAction *action = window->findChild<QAction *>(command);
    QVERIFY2(action && action->isEnabled(), qPrintable(command));
    action->trigger();
}

Dataset *WindowFixture::series() const
{
    return data->qrySeries;
}
