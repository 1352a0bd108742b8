#pragma once

#include "app/Startup.h"
#include "data/DataModule.h"
#include "ui/MainWindow.h"
#include "ui/widgets/ScriptedPrompter.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class Dataset;

// A whole start on a temporary program folder: the start-up steps, the data module and the main
// window, shown. Questions of the window's message box are answered by `prompter`. Going out of
// scope ends the run as the program does (the window's shutdown, then the data module).
class WindowFixture
{
public:
    // settings: the plain settings file to seal in before the start ("[General]\nLang=3\n"),
    // none when empty. beforeStart runs on the program folder just before the start.
    explicit WindowFixture(int series = 0, int pictures = 0, const QByteArray &settings = defaultSettings(),
                           bool show = true, const std::function<void(const QString &folder)> &beforeStart = {});
    ~WindowFixture();

    // A complete file as the program writes it: Portuguese, sorted by number, ascending.
    static QByteArray defaultSettings();
    // The same with a chosen language and sort commands.
    static QByteArray settingsWith(int language, const QString &attribute, bool ascending);

    bool isValid() const { return window != nullptr; }
    // Ends the run as the program does and starts it again on the same folder, as the next start
    // of the program would: the settings saved at the end are the ones read.
    void restart(bool show = true);
    Dataset *series() const;
    template <typename T> T *find(const QString &name) const { return window->findChild<T *>(name); }
    // A command as the user gives it: enabled as the window's state says, then triggered. Fails
    // the test when the command is disabled.
    void trigger(const QString &command) const;

    TemporaryProgramFolder folder;
    RecordingNotifier notifier;
    ScriptedPrompter prompter;
    std::unique_ptr<Startup> startup;
    std::unique_ptr<DataModule> data;
    std::unique_ptr<MainWindow> window;

private:
    void start(bool show);
    void end();
};
