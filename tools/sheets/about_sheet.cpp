// Shows the About window in each language and saves what it looks like.
//   quindrelo_about_sheet [output-folder] [language...]   (default /tmp/quindrelo-about, all six)
// Under a real X server with a window manager (Xvfb and openbox) the window stays up for a
// moment, so that a screenshot of the screen shows it with its frame too.

#include "lang/LanguageDispatcher.h"
#include "ui/AboutWindow.h"

#include <QApplication>
#include <QDir>
#include <QTest>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const QString folder = arguments.isEmpty() ? QStringLiteral("/tmp/quindrelo-about") : arguments.takeFirst();
    QList<int> languages;
    for (const QString &language : arguments)
        languages << language.toInt();
    if (languages.isEmpty())
        languages = {1, 2, 3, 4, 5, 6};
    QDir().mkpath(folder);
    const int pause = qEnvironmentVariableIntValue("QUINDRELO_SHEET_PAUSE_MS");
    for (const int language : languages) {
        LanguageDispatcher dispatcher;
        dispatcher.setActiveLanguage(language);
        AboutWindow about(dispatcher);
        about.show();
        if (!QTest::qWaitForWindowExposed(&about))
            return 1;
        QTest::qWait(pause);
        about.grab().save(QDir(folder).filePath(QStringLiteral("about-%1.png").arg(language)));
    }
    return 0;
}
