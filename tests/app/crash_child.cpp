// The crash tests' child: runs a catalogue the way the program does (the real start, data
// module and shutdown) and reports each step on its standard output, so that a parent can kill
// it at a chosen point. Also runs whole trials, for scripts.
//
//   quindrelo-crash-child make FOLDER SERIES PICTURES
//   quindrelo-crash-child run FOLDER CHANGES TAG [--hold]
//   quindrelo-crash-child trial FOLDER CHANGES KILL-POINT TAG
//   quindrelo-crash-child switch FOLDER LANGUAGE

#include "app/Shutdown.h"
#include "app/Startup.h"
#include "app/UserNotifier.h"
#include "cli/DemoCatalogue.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/GenreRewrite.h"
#include "CrashTrial.h"
#include "FakeSettingsWindow.h"

#include <QApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Notices go to the standard error: nobody is there to press OK.
class ErrorStreamNotifier : public UserNotifier
{
public:
    void notify(Icon, const QString &caption, const QString &text) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(caption), qPrintable(QString(text).replace('\r', ' ')));
    }
};

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

int usage()
{
    std::fputs("usage: quindrelo-crash-child make FOLDER SERIES PICTURES\n"
               "       quindrelo-crash-child run FOLDER CHANGES TAG [--hold]\n"
               "       quindrelo-crash-child trial FOLDER CHANGES KILL-POINT TAG\n"
               "       quindrelo-crash-child switch FOLDER LANGUAGE\n",
               stderr);
    return 64;
}

int make(const QStringList &arguments)
{
    DemoCatalogue::Options options;
    options.series = arguments.value(1).toInt();
    options.pictures = arguments.value(2).toInt();
    DemoCatalogue::writeSealedCatalogue(arguments[0], options, false);
    return 0;
}

int run(const QStringList &arguments)
{
    const QString folder = arguments[0];
    const int changes = arguments.value(1).toInt();
    const QString tag = arguments.value(2);
    ErrorStreamNotifier notifier;
    Startup startup(folder, notifier);
    if (const std::optional<int> exitCode = startup.prepare({})) {
        say("start-ended " + QByteArray::number(*exitCode));
        return *exitCode;
    }
    DataModule data(folder, notifier);
    FakeSettingsWindow window;
    LoadSettings(window, startup.paths().SettingsDatPath);
    data.openDatasets();
    say("ready");

    for (int k = 1; k <= changes; ++k) {
        data.qrySeries->Append();
        data.qrySeries->FieldByName(QStringLiteral("nome_serie")).setAsString(crashtrial::changeName(tag, k));
        data.qrySeries->Post();
        window.position = QPoint(k, k);
        SaveSettings(window, startup.paths().SettingsDatPath);
        say("posted " + QByteArray::number(k));
    }
    if (arguments.contains(QStringLiteral("--hold"))) {
        say("holding");
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
    }

    ShutdownSteps steps;
    steps.saveSettings = [&] { SaveSettings(window, startup.paths().SettingsDatPath); };
    steps.closeConnections = [&] {
        data.closeConnections();
        say("closed");
    };
    const bool ended = runShutdown(startup.paths(), steps, notifier);
    say(ended ? "ended" : "ended-incompletely");
    return ended ? 0 : 1;
}

// A language switch as the window makes it: the start brings the stored genre names into the
// language of the settings, then the switch rewrites them into LANGUAGE and saves the settings.
// Says "switching" before the rewrite and "switched" when the settings are saved.
int switchLanguage(const QStringList &arguments)
{
    const QString folder = arguments[0];
    const int language = arguments.value(1).toInt();
    ErrorStreamNotifier notifier;
    Startup startup(folder, notifier);
    if (const std::optional<int> exitCode = startup.prepare({}))
        return *exitCode;
    DataModule data(folder, notifier);
    FakeSettingsWindow window;
    LoadSettings(window, startup.paths().SettingsDatPath);
    GenreRewrite::bringToLanguage(*data.FDConnectionFG, *data.FDConnectionSeries, window.language);
    data.openDatasets();
    const int oldLanguage = window.language;
    say("switching");
    GenreRewrite::run(*data.FDConnectionFG, *data.FDConnectionSeries, oldLanguage, language);
    window.language = language;
    SaveSettings(window, startup.paths().SettingsDatPath);
    data.qrySeries->Refresh();
    say("switched");

    ShutdownSteps steps;
    steps.saveSettings = [&] { SaveSettings(window, startup.paths().SettingsDatPath); };
    steps.closeConnections = [&] { data.closeConnections(); };
    return runShutdown(startup.paths(), steps, notifier) ? 0 : 1;
}

int trial(const QStringList &arguments)
{
    bool valid = false;
    const crashtrial::KillPoint point = crashtrial::KillPoint::parse(arguments.value(2), &valid);
    if (!valid)
        return usage();
    const crashtrial::Result result = crashtrial::run(QCoreApplication::applicationFilePath(), arguments[0],
                                                      arguments.value(1).toInt(), point, arguments.value(3));
    say(QStringLiteral("%1 %2").arg(point.toString(), result.summary()).toUtf8());
    return result.passed() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    try {
        if (command == QLatin1String("make") && rest.size() == 3)
            return make(rest);
        if (command == QLatin1String("run") && rest.size() >= 3)
            return run(rest);
        if (command == QLatin1String("trial") && rest.size() == 4)
            return trial(rest);
        if (command == QLatin1String("switch") && rest.size() == 2)
            return switchLanguage(rest);
    } catch (const UserError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return usage();
}
