#include "ui/widgets/KeyLocks.h"
#include "ui/widgets/StatusBar.h"
#include "StatusBarPixels.h"

#include <QMainWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <vector>

// Num Lock and Caps Lock on a real X server: a private Xvfb that the test starts for itself, so
// that the keyboard of the user's own display is never touched.
class KeyLocksX11Test : public QObject
{
    Q_OBJECT

    Display *m_display = nullptr;

    // Sets both locks on the server, as pressing the keys does.
    void setLocks(bool num, bool caps)
    {
        const unsigned int numMask = XkbKeysymToModifiers(m_display, XK_Num_Lock);
        const unsigned int mask = numMask | LockMask;
        XkbLockModifiers(m_display, XkbUseCoreKbd, mask, (num ? numMask : 0u) | (caps ? LockMask : 0u));
        XSync(m_display, False);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs Xvfb (xvfb-run) to run on an X server of its own");
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
    }

    void cleanupTestCase()
    {
        if (m_display) {
            setLocks(false, false);
            XCloseDisplay(m_display);
        }
    }

    void locks_data()
    {
        QTest::addColumn<bool>("num");
        QTest::addColumn<bool>("caps");
        QTest::newRow("both off") << false << false;
        QTest::newRow("num lock") << true << false;
        QTest::newRow("caps lock") << false << true;
        QTest::newRow("both on") << true << true;
    }

    void theReaderFollowsTheKeyboard_data() { locks_data(); }
    void theReaderFollowsTheKeyboard()
    {
        QFETCH(bool, num);
        QFETCH(bool, caps);
        KeyLockReader reader;
        QVERIFY(reader.isConnected());
        setLocks(num, caps);
        QCOMPARE(reader.read().numLock, num);
        QCOMPARE(reader.read().capsLock, caps);
    }

    void aReaderWithoutAServerSaysOff()
    {
        KeyLockReader reader(QByteArrayLiteral(":4711"));
        QVERIFY(!reader.isConnected());
        QCOMPARE(reader.read().numLock, false);
        QCOMPARE(reader.read().capsLock, false);
    }

    // What the screen shows, not a fresh rendering: the bar's own timer must bring the change
    // there within a second.
    void theBarShowsALockWithinASecond_data() { locks_data(); }
    void theBarShowsALockWithinASecond()
    {
        QFETCH(bool, num);
        QFETCH(bool, caps);
        setLocks(!num, !caps);
        QMainWindow window;
        window.resize(1008, 120);
        auto *bar = new StatusBar;
        window.setStatusBar(bar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(bar->readsKeyLocks());
        QTest::qWait(200);

        setLocks(num, caps);
        auto screen = [&] {
            const QImage image = window.screen()->grabWindow(bar->winId()).toImage();
            return std::pair(PanelPixels::of(*bar, image, StatusBar::NumLockPanel),
                             PanelPixels::of(*bar, image, StatusBar::CapsLockPanel));
        };
        QTRY_VERIFY_WITH_TIMEOUT((screen().first.red > 10) == num && (screen().second.red > 10) == caps, 1500);
        const auto [numPixels, capsPixels] = screen();
        // A lit key is red on a panel filled with light grey; an unlit one keeps the bar's colour.
        QCOMPARE(numPixels.background == 0, num);
        QCOMPARE(capsPixels.background == 0, caps);
    }
};

// Runs itself again under xvfb-run with the X11 platform; without xvfb-run the tests skip.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QUINDRELO_PRIVATE_XVFB")) {
        const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (!xvfbRun.isEmpty()) {
            qputenv("QUINDRELO_PRIVATE_XVFB", "1");
            qputenv("QT_QPA_PLATFORM", "xcb");
            const QByteArray program = xvfbRun.toLocal8Bit();
            std::vector<const char *> arguments{program.constData(), "-a", "-s", "-nolisten tcp"};
            arguments.insert(arguments.end(), argv, argv + argc);
            arguments.push_back(nullptr);
            execv(program.constData(), const_cast<char *const *>(arguments.data()));
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    KeyLocksX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keylocks_x11.moc"
