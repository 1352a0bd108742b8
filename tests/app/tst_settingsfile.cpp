/*
 * Tests reading, writing and repairing the settings text file, the integer parser it uses, window
 * placement and sizing, the saved language, and ProfileText. A FakeSettingsWindow stands in for
 * the real window: LoadSettings fills it from a file and returns whether the position came from
 * that file, SaveSettings writes its state back, and DefaultSettings resets it. init recreates the
 * program folder with its "@" subfolder before every slot, so each slot starts without a settings
 * file. Expectations are written as whole files, which fixes both the order of keys and the line
 * ends.
 */
#include "app/ProfileText.h"
#include "app/SettingsFile.h"
#include "app/uSettings.h"
#include "app/UserError.h"
#include "app/WindowPlacement.h"
#include "FakeSettingsWindow.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The settings file "@/DaZoveri.dat": what each content gives the window, what each save
// writes, and where a remembered position puts the window.
class SettingsFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_programFolder;
    // The settings file inside the "@" subfolder; init sets it again before each slot.
    QString m_path;

    // The inode number shows whether a save replaced the file (the number changes) or left it
    // alone (the number stays). info is zeroed, so a failed stat yields 0.
    static ino_t inodeOf(const QString &path)
    {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_ino;
    }

    // Builds a file the way a fresh save writes it: a [General] header, then each line, every one
    // ending in CRLF.
    static QByteArray freshFile(const QList<QByteArray> &lines)
    {
        QByteArray bytes = "[General]\r\n";
        for (const QByteArray &line : lines)
            bytes += line + "\r\n";
        return bytes;
    }

private slots:
    // removeRecursively deletes the temporary folder itself along with its contents, so mkpath
    // recreates both the folder and "@".
    void init()
    {
        QVERIFY(m_programFolder.isValid());
        QDir(m_programFolder.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_programFolder.filePath("@")));
        m_path = m_programFolder.filePath("@/DaZoveri.dat");
    }

    void eachContentGivesItsState_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("language");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<bool>("positionFromFile");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("attribute");

        // The window starts as designed: Portuguese, at (40, 30), ascending, by number.
        const QPoint designed(40, 30);
        // The nine attribute flags in their order, each set to 0, with LF line ends.
        const QByteArray zeros = "AtFormato=0\nAtGenero=0\nAtNomeOriginal=0\nAtNomeSerie=0\nAtNumber=0\n"
                                 "AtProducer=0\nAtSeasons=0\nAtYear=0\nAtSatisfaction=0\n";
        // Replaces "flag=0" with "flag=value". A null value (the {} argument) removes the key and
        // leaves a blank line, so the flag reads as missing. The result is prefixed with the
        // General section and the given head lines.
        const auto withFlags = [&zeros](const QByteArray &head, const QByteArray &flag, const QByteArray &value) {
            QByteArray flags = zeros;
            flags.replace(flag + "=0", value.isNull() ? QByteArray() : flag + "=" + value);
            return "[General]\n" + head + flags;
        };
        const QByteArray ascending = "AtAscendent=1\nAtDescendant=0\n";

        // The only row whose position comes from the file: both Left and Top are present and are
        // numbers.
        QTest::newRow("a complete file")
            << "[General]\r\nLang=3\r\nLeft=200\r\nTop=150\r\nAtAscendent=0\r\nAtDescendant=1\r\nAtFormato=0\r\n"
               "AtGenero=0\r\nAtNomeOriginal=0\r\nAtNomeSerie=0\r\nAtNumber=0\r\nAtProducer=0\r\nAtSeasons=0\r\n"
               "AtYear=1\r\nAtSatisfaction=0\r\n"_ba
            << 3 << QPoint(200, 150) << true << "AtDescendant" << "AtYear";
        // A missing flag reads as 1, so AtFormato is the only attribute set.
        QTest::newRow("a missing flag reads as 1: AtFormato missing, the others 0")
            << withFlags(ascending, "AtFormato", {}) << 1 << designed << false << "AtAscendent" << "AtFormato";
        QTest::newRow("a flag that is not an integer reads as 1")
            << withFlags(ascending, "AtProducer", "yes") << 1 << designed << false << "AtAscendent" << "AtProducer";
        // AtGenero=2 is not 1, so no attribute is set and the window keeps its designed attribute,
        // AtNumber.
        QTest::newRow("only 1 counts as set: AtGenero=2")
            << withFlags(ascending, "AtGenero", "2") << 1 << designed << false << "AtAscendent" << "AtNumber";
        QTest::newRow("both directions 0 leave the designed one")
            << withFlags("AtAscendent=0\nAtDescendant=0\n", "AtYear", "1") << 1 << designed << false << "AtAscendent" << "AtYear";
        QTest::newRow("both directions 1 give ascending")
            << withFlags("AtAscendent=1\nAtDescendant=1\n", "AtYear", "1") << 1 << designed << false << "AtAscendent" << "AtYear";
        QTest::newRow("both directions missing give ascending")
            << withFlags({}, "AtYear", "1") << 1 << designed << false << "AtAscendent" << "AtYear";
        // AtNumber is "replaced" with 0, so all nine flags are 0. The attribute stays AtNumber,
        // while AtDescendant=1 still sets the direction.
        QTest::newRow("all nine attributes 0 leave the designed one")
            << withFlags("AtAscendent=0\nAtDescendant=1\n", "AtNumber", "0") << 1 << designed << false << "AtDescendant" << "AtNumber";
        QTest::newRow("two attributes 1: the first in order wins")
            << "[General]\nAtFormato=0\nAtGenero=1\nAtNomeOriginal=0\nAtNomeSerie=0\nAtNumber=0\nAtProducer=0\n"
               "AtSeasons=0\nAtYear=1\nAtSatisfaction=0\n"_ba
            << 1 << designed << false << "AtAscendent" << "AtGenero";
        // Every flag is missing, so all read as 1. Both directions at 1 give ascending, and among
        // the attributes the first in order, AtFormato, wins.
        QTest::newRow("an empty file: every flag missing, so ascending by format")
            << QByteArray("") << 1 << designed << false << "AtAscendent" << "AtFormato";
        // Without a General section every key is missing, which gives the same result as an empty
        // file.
        QTest::newRow("another section only")
            << "[Other]\nLang=3\nAtNumber=1\n"_ba << 1 << designed << false << "AtAscendent" << "AtFormato";
        QTest::newRow("keys before any section belong to none")
            << "Lang=4\n[General]\n"_ba << 1 << designed << false << "AtAscendent" << "AtFormato";

        // Lang is accepted only from 1 to 6. A value outside that range or not a number keeps the
        // window's 1.
        QTest::newRow("Lang 9 is out of range") << withFlags("Lang=9\n", "AtNumber", "1") << 1 << designed << false << "AtAscendent" << "AtNumber";
        QTest::newRow("Lang 0 is out of range") << withFlags("Lang=0\n", "AtNumber", "1") << 1 << designed << false << "AtAscendent" << "AtNumber";
        QTest::newRow("Lang abc is no number") << withFlags("Lang=abc\n", "AtNumber", "1") << 1 << designed << false << "AtAscendent" << "AtNumber";
        QTest::newRow("Lang 6 is the last") << withFlags("Lang=6\n", "AtNumber", "1") << 6 << designed << false << "AtAscendent" << "AtNumber";
        // The same hexadecimal forms parseProfileInteger accepts: "$4" gives 4 and "0x5" gives 5.
        QTest::newRow("Lang in hexadecimal with $") << withFlags("Lang=$4\n", "AtNumber", "1") << 4 << designed << false << "AtAscendent" << "AtNumber";
        QTest::newRow("Lang in hexadecimal with 0x") << withFlags("Lang=0x5\n", "AtNumber", "1") << 5 << designed << false << "AtAscendent" << "AtNumber";
        // Spaces around the key and the value and the enclosing quotes are removed before parsing,
        // which gives 2.
        QTest::newRow("Lang with spaces and quotes") << withFlags("  Lang =  \"2\"  \n", "AtNumber", "1") << 2 << designed << false << "AtAscendent" << "AtNumber";
        QTest::newRow("section and key in any letter case")
            << "[GENERAL]\nlang=3\nATASCENDENT=0\natdescendant=1\n"_ba << 3 << designed << false << "AtDescendant" << "AtFormato";
        QTest::newRow("a repeated key: the first counts")
            << withFlags("Lang=2\nLang=5\n", "AtNumber", "1") << 2 << designed << false << "AtAscendent" << "AtNumber";
        QTest::newRow("a repeated section: the first counts")
            << withFlags("Lang=2\n", "AtNumber", "1") + "[General]\nLang=5\n" << 2 << designed << false << "AtAscendent" << "AtNumber";
        QTest::newRow("a commented key does not count")
            << withFlags(";Lang=4\n", "AtNumber", "1") << 1 << designed << false << "AtAscendent" << "AtNumber";
        // The UTF-8 BOM, the line with no section and the line with no '=' are all passed over;
        // only AtSeasons is set.
        QTest::newRow("lines that are neither section nor key are passed over")
            << "\xEF\xBB\xBFgarbage line\n[General]\nnot a key\nLang=3\n\n"_ba + QByteArray(zeros).replace("AtSeasons=0", "AtSeasons=1")
            << 3 << designed << false << "AtAscendent" << "AtSeasons";

        QTest::newRow("Left and Top")
            << withFlags("Left=640\nTop=480\n", "AtNumber", "1") << 1 << QPoint(640, 480) << true << "AtAscendent" << "AtNumber";
        QTest::newRow("negative Left and Top (a screen left of the primary one)")
            << withFlags("Left=-1920\nTop=-8\n", "AtNumber", "1") << 1 << QPoint(-1920, -8) << true << "AtAscendent" << "AtNumber";
        // Hexadecimal is taken as a 32-bit two's-complement pattern: $FFFFFFFF gives -1 and 0x10
        // gives 16.
        QTest::newRow("Left in hexadecimal is a 32-bit pattern")
            << withFlags("Left=$FFFFFFFF\nTop=0x10\n", "AtNumber", "1") << 1 << QPoint(-1, 16) << true << "AtAscendent" << "AtNumber";
        // Left alone moves x to 640, but LoadSettings returns false because Top is missing.
        QTest::newRow("Left only: applied, but the window is centred")
            << withFlags("Left=640\n", "AtNumber", "1") << 1 << QPoint(640, 30) << false << "AtAscendent" << "AtNumber";
        QTest::newRow("Top that is no number reads as the window's own")
            << withFlags("Left=640\nTop=1.5\n", "AtNumber", "1") << 1 << QPoint(640, 30) << false << "AtAscendent" << "AtNumber";
        // 4294967296 does not fit in 32 bits, so x stays 40 while Top still moves y to 20, and the
        // result is false.
        QTest::newRow("a Left beyond 32 bits reads as the window's own")
            << withFlags("Left=4294967296\nTop=20\n", "AtNumber", "1") << 1 << QPoint(40, 20) << false << "AtAscendent" << "AtNumber";
    }

    void eachContentGivesItsState()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, language);
        QFETCH(QPoint, position);
        QFETCH(bool, positionFromFile);
        QFETCH(QString, direction);
        QFETCH(QString, attribute);

        writeFile(m_path, content);
        // Constructed at (40, 30), the designed position the rows expect whenever the file's
        // position is not used.
        FakeSettingsWindow window(QPoint(40, 30));
        // The return value says whether both coordinates came from the file.
        QCOMPARE(LoadSettings(window, m_path), positionFromFile);
        QCOMPARE(window.language, language);
        QCOMPARE(window.position, position);
        QCOMPARE(window.checked(FakeSettingsWindow::Directions), QStringList{direction});
        QCOMPARE(window.checked(FakeSettingsWindow::Attributes), QStringList{attribute});
        QCOMPARE(readFile(m_path), content); // reading never writes
    }

    // With both directions and all attributes at 0, the file asks for no change, so the window's
    // earlier choices remain.
    void aDirectionOrAttributeLeftAloneStaysAsItWas()
    {
        // "Change neither": a window that is descending by year stays so when the file says nothing.
        writeFile(m_path, "[General]\nAtAscendent=0\nAtDescendant=0\nAtFormato=0\nAtGenero=0\nAtNomeOriginal=0\n"
                          "AtNomeSerie=0\nAtNumber=0\nAtProducer=0\nAtSeasons=0\nAtYear=0\nAtSatisfaction=0\n");
        // Default-constructed; choose then sets the direction and attribute that the file must not
        // disturb.
        FakeSettingsWindow window;
        window.choose("AtDescendant", "AtYear");
        LoadSettings(window, m_path);
        QCOMPARE(window.checked(FakeSettingsWindow::Directions), QStringList{"AtDescendant"});
        QCOMPARE(window.checked(FakeSettingsWindow::Attributes), QStringList{"AtYear"});
    }

    void theFirstRunWritesTheFourteenValuesAndThenTheSizeAtOnce()
    {
        FakeSettingsWindow window; // the design coordinates: the window has not been shown yet
        // There is no file yet. Loading returns false and writes one from the window's current
        // state, including its design size 1008 by 730.
        QCOMPARE(LoadSettings(window, m_path), false);
        QCOMPARE(readFile(m_path),
                 freshFile({"Lang=1", "Left=0", "Top=0", "AtAscendent=1", "AtDescendant=0", "AtFormato=0", "AtGenero=0",
                            "AtNomeOriginal=0", "AtNomeSerie=0", "AtNumber=1", "AtProducer=0", "AtSeasons=0", "AtYear=0",
                            "AtSatisfaction=0", "Width=1008", "Height=730", "Maximized=0"}));
        QCOMPARE(window.language, 1);
        QCOMPARE(window.checked(FakeSettingsWindow::Directions), QStringList{"AtAscendent"});
        QCOMPARE(window.checked(FakeSettingsWindow::Attributes), QStringList{"AtNumber"});
    }

    void defaultsArePortugueseAscendingByNumber()
    {
        // Position (300, 200), plus a language and choices that differ from the defaults, so each
        // reset below is visible.
        FakeSettingsWindow window(QPoint(300, 200));
        window.language = 5;
        window.choose("AtDescendant", "AtSatisfaction");
        // Resets language, direction and attribute but not position.
        DefaultSettings(window);
        QCOMPARE(window.language, 1);
        QCOMPARE(window.checked(FakeSettingsWindow::Directions), QStringList{"AtAscendent"});
        // AtSatisfaction too: exactly one attribute is ever checked.
        QCOMPARE(window.checked(FakeSettingsWindow::Attributes), QStringList{"AtNumber"});
        QCOMPARE(window.position, QPoint(300, 200));
    }

    void descendingAtTheFirstSaveComesFirstAndLaterSavesRewriteInPlace()
    {
        FakeSettingsWindow window(QPoint(12, 34));
        window.language = 3;
        window.choose("AtDescendant", "AtGenero");
        // At the first save the checked direction is written first, so AtDescendant comes before
        // AtAscendent.
        SaveSettings(window, m_path);
        QCOMPARE(readFile(m_path),
                 freshFile({"Lang=3", "Left=12", "Top=34", "AtDescendant=1", "AtAscendent=0", "AtFormato=0", "AtGenero=1",
                            "AtNomeOriginal=0", "AtNomeSerie=0", "AtNumber=0", "AtProducer=0", "AtSeasons=0", "AtYear=0",
                            "AtSatisfaction=0", "Width=1008", "Height=730", "Maximized=0"}));

        window.choose("AtAscendent", "AtSatisfaction");
        window.language = 6;
        window.position = QPoint(-5, 7);
        window.size = QSize(1600, 1000);
        window.maximized = true;
        // The second save keeps the order the first one wrote and changes values only, including
        // the new size and Maximized=1.
        SaveSettings(window, m_path);
        QCOMPARE(readFile(m_path),
                 freshFile({"Lang=6", "Left=-5", "Top=7", "AtDescendant=0", "AtAscendent=1", "AtFormato=0", "AtGenero=0",
                            "AtNomeOriginal=0", "AtNomeSerie=0", "AtNumber=0", "AtProducer=0", "AtSeasons=0", "AtYear=0",
                            "AtSatisfaction=1", "Width=1600", "Height=1000", "Maximized=1"}));
    }

    void whatTheFileSaysComesBack_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("maximized");
        // One row per attribute. Language cycles 1 to 6 and direction alternates. Row 0 gives
        // language 1, position (-300, 0), size 1008 by 730, not maximised; row 1 gives language 2,
        // position (-200, 50), size 1108 by 770, maximised.
        for (int i = 0; i < FakeSettingsWindow::Attributes.size(); ++i) {
            const QString attribute = FakeSettingsWindow::Attributes[i];
            QTest::addRow("%s", qPrintable(attribute)) << 1 + i % 6 << QPoint(100 * i - 300, 50 * i)
                                                      << FakeSettingsWindow::Directions[i % 2] << attribute
                                                      << QSize(1008 + 100 * i, 730 + 40 * i) << (i % 2 == 1);
        }
    }

    void whatTheFileSaysComesBack()
    {
        QFETCH(int, language);
        QFETCH(QPoint, position);
        QFETCH(QString, direction);
        QFETCH(QString, attribute);
        QFETCH(QSize, size);
        QFETCH(bool, maximized);
        FakeSettingsWindow saved(position);
        saved.language = language;
        saved.choose(direction, attribute);
        saved.size = size;
        saved.maximized = maximized;
        SaveSettings(saved, m_path);

        // Starts at (1, 1), so the position compared below can only have come from the file.
        FakeSettingsWindow loaded(QPoint(1, 1));
        QVERIFY(LoadSettings(loaded, m_path));
        QCOMPARE(loaded.language, language);
        QCOMPARE(loaded.position, position);
        // Compares every checkbox state, not only the checked ones.
        QCOMPARE(loaded.checks, saved.checks);
        QCOMPARE(loaded.size, size);
        QCOMPARE(loaded.maximized, maximized);
    }

    // The size keys came after the fourteen: a file without them reads as before, and a save
    // adds them after the fourteen, which keep their values and order.
    void theSizeKeysComeAfterTheFourteen_data()
    {
        QTest::addColumn<QByteArray>("sizeKeys");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("maximized");
        // The size a window keeps when the file's size keys are missing or unusable.
        const QSize designed = FakeSettingsWindow::DesignedSize;
        QTest::newRow("none: an older file") << QByteArray() << designed << false;
        QTest::newRow("width and height") << "Width=1408\r\nHeight=1030\r\n"_ba << QSize(1408, 1030) << false;
        QTest::newRow("maximised") << "Width=1200\r\nHeight=800\r\nMaximized=1\r\n"_ba << QSize(1200, 800) << true;
        // $580 is 5*256 + 8*16 = 1408 and 0x406 is 1024 + 6 = 1030.
        QTest::newRow("in hexadecimal") << "Width=$580\r\nHeight=0x406\r\n"_ba << QSize(1408, 1030) << false;
        // Only 1 maximises, as with the attribute flags.
        QTest::newRow("only 1 maximises") << "Maximized=2\r\n"_ba << designed << false;
        QTest::newRow("maximised, no size") << "Maximized=1\r\n"_ba << designed << true;
        // Width and Height apply only together; one missing or unusable leaves both.
        QTest::newRow("width alone leaves the size") << "Width=1408\r\n"_ba << designed << false;
        QTest::newRow("a height that is no number leaves the size") << "Width=1408\r\nHeight=tall\r\n"_ba << designed << false;
        QTest::newRow("a width beyond 32 bits leaves the size") << "Width=99999999999\r\nHeight=1030\r\n"_ba << designed << false;
        // Numbers pass as read: the window judges them (restoredWindowSize).
        QTest::newRow("negative numbers pass as read") << "Width=-5\r\nHeight=-7\r\n"_ba << QSize(-5, -7) << false;
    }

    void theSizeKeysComeAfterTheFourteen()
    {
        QFETCH(QByteArray, sizeKeys);
        QFETCH(QSize, size);
        QFETCH(bool, maximized);
        const QByteArray fourteen = freshFile({"Lang=2", "Left=10", "Top=20", "AtAscendent=0", "AtDescendant=1",
                                               "AtFormato=0", "AtGenero=0", "AtNomeOriginal=0", "AtNomeSerie=0",
                                               "AtNumber=0", "AtProducer=0", "AtSeasons=0", "AtYear=1", "AtSatisfaction=0"});
        // The fourteen keys in CRLF form, followed by the row's size keys.
        writeFile(m_path, fourteen + sizeKeys);
        FakeSettingsWindow window;
        QVERIFY(LoadSettings(window, m_path));
        QCOMPARE(window.language, 2);
        QCOMPARE(window.position, QPoint(10, 20));
        QCOMPARE(window.checked(FakeSettingsWindow::Directions), QStringList{"AtDescendant"});
        QCOMPARE(window.checked(FakeSettingsWindow::Attributes), QStringList{"AtYear"});
        QCOMPARE(window.size, size);
        QCOMPARE(window.maximized, maximized);

        // Only the row without size keys goes on to check how a save adds them.
        if (!sizeKeys.isEmpty())
            return;
        window.size = QSize(1300, 900);
        SaveSettings(window, m_path);
        // The three keys are appended after the untouched fourteen, in the file's CRLF line ends.
        QCOMPARE(readFile(m_path), fourteen + "Width=1300\r\nHeight=900\r\nMaximized=0\r\n");
    }

    void aSaveKeepsEveryOtherLineAndTheFilesLineEnds()
    {
        // A hand-written file with LF line ends, a comment, sections before and after General, a
        // key General does not use, and "AtYear = 1" with spaces.
        const QByteArray before = "; written by hand\n[Window]\nMaximised=1\n\n[General]\nLang=2\nExtra=kept\n"
                                  "AtYear = 1\n\n[Later]\nAtNumber=7\n";
        writeFile(m_path, before);
        FakeSettingsWindow window(QPoint(5, 6));
        window.language = 4;
        window.choose("AtAscendent", "AtNumber");
        // Position (5, 6), language 4, ascending by number.
        SaveSettings(window, m_path);
        // Existing keys are rewritten where they stand; missing ones go to the end of General,
        // before its blank line and the next section.
        QCOMPARE(readFile(m_path),
                 "; written by hand\n[Window]\nMaximised=1\n\n[General]\nLang=4\nExtra=kept\nAtYear=0\nLeft=5\nTop=6\n"
                 "AtAscendent=1\nAtDescendant=0\nAtFormato=0\nAtGenero=0\nAtNomeOriginal=0\nAtNomeSerie=0\nAtNumber=1\n"
                 "AtProducer=0\nAtSeasons=0\nAtSatisfaction=0\nWidth=1008\nHeight=730\nMaximized=0\n\n[Later]\n"
                 "AtNumber=7\n"_ba);
    }

    // The user's TMDB key: stored beside the window's values, kept by every save, cleared by an
    // empty one; a text that is no key is refused and what the file holds unchanged, and a key
    // mangled by hand in the file reads as none.
    void theShowDatabaseKeyIsKeptBesideTheWindowsValues()
    {
        // A 32-character text of hexadecimal digits in both letter cases.
        const QString key = QStringLiteral("0123456789abcdef0123456789ABCDEF");
        QCOMPARE(showDatabaseKey(m_path), QString()); // no file yet
        FakeSettingsWindow window;
        SaveSettings(window, m_path);
        // The leading and trailing spaces are trimmed before the key is stored.
        setShowDatabaseKey(m_path, QStringLiteral("  ") + key + QStringLiteral(" "));
        window.language = 5;
        // A later window save must keep the key as well as write its own change.
        SaveSettings(window, m_path);
        QCOMPARE(showDatabaseKey(m_path), key);
        QVERIFY(readFile(m_path).contains("Lang=5"));
        // Too short, carrying a line break and a section line, or containing spaces: each text
        // throws UserError and leaves the stored key in place.
        for (const QString &wrong : {QStringLiteral("short"), key + QStringLiteral("\n[General]\nLang=2"), QStringLiteral("key with spaces 0123456789")}) {
            QVERIFY_THROWS_EXCEPTION(UserError, setShowDatabaseKey(m_path, wrong));
            QCOMPARE(showDatabaseKey(m_path), key);
        }
        // An empty text clears the stored key.
        setShowDatabaseKey(m_path, QString());
        QCOMPARE(showDatabaseKey(m_path), QString());
        // A value edited by hand that is not a valid key reads as no key at all.
        writeFile(m_path, freshFile({"Lang=3", "TmdbKey=abc def; not a key at all"}));
        QCOMPARE(showDatabaseKey(m_path), QString());
    }

    void everyChangeReplacesTheWholeFile()
    {
        FakeSettingsWindow window;
        SaveSettings(window, m_path);
        const ino_t first = inodeOf(m_path);
        // Unchanged content leads to no write, which shows in the unchanged inode.
        SaveSettings(window, m_path); // nothing changed: nothing written
        QCOMPARE(inodeOf(m_path), first);
        window.language = 2;
        SaveSettings(window, m_path);
        // Listing hidden files too shows that the replacement left no temporary file beside the
        // settings file.
        QVERIFY(inodeOf(m_path) != first); // a new file took the old one's place
        QCOMPARE(QDir(m_programFolder.filePath("@")).entryList(QDir::Files | QDir::Hidden), QStringList{"DaZoveri.dat"});
    }

    void aFileThatCannotBeWrittenIsNamedInTheError()
    {
        // The parent folder does not exist. The error must name the path in the platform's native
        // separators.
        const QString nowhere = m_programFolder.filePath("missing folder/DaZoveri.dat");
        FakeSettingsWindow window;
        try {
            SaveSettings(window, nowhere);
            QFAIL("no error");
        } catch (const UserError &error) {
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(nowhere)), qPrintable(error.message()));
        }
        // A folder occupies the settings file's path, so both loading and saving must fail and the
        // folder must remain.
        QVERIFY(QDir().mkpath(m_path)); // a folder where the file should be
        QVERIFY_THROWS_EXCEPTION(UserError, LoadSettings(window, m_path));
        QVERIFY_THROWS_EXCEPTION(UserError, SaveSettings(window, m_path));
        QVERIFY(QFileInfo(m_path).isDir());
    }

    void aFileThatIsNotTextIsKeptAsideAndReplacedByDefaults()
    {
        // 16 bytes with NUL and control bytes, which the loader treats as not text.
        const QByteArray damaged("\x00\x13\x7fLang=3\x00binary", 16);
        // The second pass finds the first kept name already taken, so the copy is kept as
        // ".damaged-2".
        for (const char *keptName : {"DaZoveri.dat.damaged", "DaZoveri.dat.damaged-2"}) {
            writeFile(m_path, damaged);
            FakeSettingsWindow window(QPoint(7, 8));
            window.choose("AtDescendant", "AtYear");
            try {
                LoadSettings(window, m_path);
                QFAIL("no error");
            } catch (const UserError &error) {
                QVERIFY2(error.message().contains(keptName), qPrintable(error.message()));
            }
            // Kept sealed: nothing plain is left in the program folder.
            QCOMPARE(unsealedBytes(m_programFolder.filePath(keptName), uSettings::SettingsPassPhrase), damaged);
            // After the error the window holds the defaults, replacing the descending-by-year
            // choice made above.
            QCOMPARE(window.checked(FakeSettingsWindow::Directions), QStringList{"AtAscendent"});
            QCOMPARE(window.checked(FakeSettingsWindow::Attributes), QStringList{"AtNumber"});
            // A new file was written from the defaults, with the window's position (7, 8).
            QVERIFY(readFile(m_path).startsWith("[General]\r\nLang=1\r\nLeft=7\r\nTop=8\r\n"));
        }
    }

    void profileIntegers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("zero") << "0"_ba << true << 0;
        QTest::newRow("decimal") << "42"_ba << true << 42;
        QTest::newRow("spaces around") << " \t12 "_ba << true << 12;
        QTest::newRow("minus") << "-7"_ba << true << -7;
        QTest::newRow("plus") << "+7"_ba << true << 7;
        // Decimal accepts exactly the 32-bit signed range; 2147483648 is refused.
        QTest::newRow("largest") << "2147483647"_ba << true << 2147483647;
        // int(0x80000000u) is the smallest 32-bit int, written this way to avoid the negated
        // literal 2147483648.
        QTest::newRow("smallest") << "-2147483648"_ba << true << int(0x80000000u);
        QTest::newRow("one too large") << "2147483648"_ba << false << 0;
        QTest::newRow("far too large") << "99999999999999999999999"_ba << false << 0;
        // Hexadecimal requires "$", "0x" or "0X", may carry a minus sign, and is read as a 32-bit
        // pattern, so $FFFFFFFF gives -1.
        QTest::newRow("dollar") << "$1F"_ba << true << 31;
        QTest::newRow("0x") << "0x1f"_ba << true << 31;
        QTest::newRow("0X") << "0X1F"_ba << true << 31;
        QTest::newRow("negative hexadecimal") << "-$10"_ba << true << -16;
        QTest::newRow("hexadecimal bit pattern") << "$FFFFFFFF"_ba << true << -1;
        QTest::newRow("hexadecimal beyond 32 bits") << "$100000000"_ba << false << 0;
        QTest::newRow("empty") << ""_ba << false << 0;
        QTest::newRow("dollar alone") << "$"_ba << false << 0;
        QTest::newRow("0x alone") << "0x"_ba << false << 0;
        QTest::newRow("hexadecimal without prefix") << "1F"_ba << false << 0;
        QTest::newRow("fraction") << "1.5"_ba << false << 0;
        QTest::newRow("trailing letters") << "12abc"_ba << false << 0;
        QTest::newRow("two numbers") << "1 2"_ba << false << 0;
        QTest::newRow("two signs") << "--1"_ba << false << 0;
        // Only ASCII digits count.
        QTest::newRow("a digit of another script") << "\xD9\xA3"_ba << false << 0;
    }

    void profileIntegers()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        // Invalid text yields std::nullopt, never a fallback number.
        const std::optional<int> parsed = parseProfileInteger(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, value);
    }

    void aRememberedPositionThatNoScreenShowsComesBack_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("primary");
        QTest::addColumn<QPoint>("expected");
        // A 1920 by 1040 screen at the origin, and a 1280 by 984 screen to its right.
        const QRect left(0, 0, 1920, 1040);
        const QRect right(1920, 0, 1280, 984);
        QTest::newRow("on the screen") << QRect(100, 80, 800, 600) << QList{left} << left << QPoint(100, 80);
        QTest::newRow("partly on the screen") << QRect(1800, 1000, 800, 600) << QList{left} << left << QPoint(1800, 1000);
        QTest::newRow("on the second screen") << QRect(2400, 100, 800, 600) << QList{left, right} << left << QPoint(2400, 100);
        // The window is off every screen, so it is centred on the primary screen: x = (1920-800)/2
        // = 560 and y = (1040-600)/2 = 220.
        QTest::newRow("the second screen is gone")
            << QRect(2400, 100, 800, 600) << QList{left} << left << QPoint(560, 220);
        // Starting at x 1920, the window lies just past the left screen, whose pixels run from x 0
        // to 1919.
        QTest::newRow("just beyond the right edge") << QRect(1920, 0, 800, 600) << QList{left} << left << QPoint(560, 220);
        QTest::newRow("far above and left") << QRect(-5000, -3000, 800, 600) << QList{left} << left << QPoint(560, 220);
        QTest::newRow("centred on the primary screen, wherever it lies")
            << QRect(-2000, 0, 640, 480) << QList{left, right} << right << QPoint(2240, 252);
        QTest::newRow("larger than the screen: top-left corner on it")
            << QRect(5000, 0, 2500, 1500) << QList{left} << left << QPoint(0, 0);
        // With no screen known there is nothing to check against, so the position is kept as
        // remembered.
        QTest::newRow("no screens known: as remembered") << QRect(5000, 0, 800, 600) << QList<QRect>{} << QRect() << QPoint(5000, 0);
    }

    void aRememberedPositionThatNoScreenShowsComesBack()
    {
        QFETCH(QRect, window);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, primary);
        QFETCH(QPoint, expected);
        QCOMPARE(visibleWindowPosition(window, screens, primary), expected);
    }

    void aRememberedSizeThatMakesNoSenseGivesTheDesignedSize_data()
    {
        QTest::addColumn<QSize>("remembered");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QSize>("expected");
        // A remembered size is kept only when it is at least the designed size in both dimensions
        // and fits within a single screen's area; otherwise the designed size is used.
        const QSize designed(1008, 730);
        const QRect wide(0, 0, 1920, 1040);
        const QRect tall(1920, 0, 1200, 1880);
        QTest::newRow("the designed size") << designed << QList{wide} << designed;
        QTest::newRow("larger") << QSize(1408, 1030) << QList{wide} << QSize(1408, 1030);
        QTest::newRow("the whole available area") << QSize(1920, 1040) << QList{wide} << QSize(1920, 1040);
        QTest::newRow("one pixel narrower than designed") << QSize(1007, 900) << QList{wide} << designed;
        QTest::newRow("one pixel lower than designed") << QSize(1400, 729) << QList{wide} << designed;
        QTest::newRow("negative") << QSize(-1400, -900) << QList{wide} << designed;
        QTest::newRow("zero") << QSize(0, 0) << QList{wide} << designed;
        QTest::newRow("huge") << QSize(2147483647, 2147483647) << QList{wide} << designed;
        QTest::newRow("one pixel wider than the screen") << QSize(1921, 900) << QList{wide} << designed;
        QTest::newRow("wide on one screen, tall on the other: neither holds it")
            << QSize(1900, 1800) << QList{wide, tall} << designed;
        // 1100 by 1800 fits the tall screen's 1200 by 1880.
        QTest::newRow("tall on the second screen") << QSize(1100, 1800) << QList{wide, tall} << QSize(1100, 1800);
        QTest::newRow("no screens known: any sensible size") << QSize(5000, 4000) << QList<QRect>{} << QSize(5000, 4000);
        // With no screens the only upper limit is LargestWindowSide.
        QTest::newRow("no screens known: beyond any display")
            << QSize(LargestWindowSide + 1, 900) << QList<QRect>{} << designed;
    }

    void aRememberedSizeThatMakesNoSenseGivesTheDesignedSize()
    {
        QFETCH(QSize, remembered);
        QFETCH(QList<QRect>, screens);
        QFETCH(QSize, expected);
        QCOMPARE(restoredWindowSize(remembered, QSize(1008, 730), screens), expected);
    }

    // The language of the messages before the window: the settings the last run left when they
    // are whole (they are its newest), else the sealed settings, else Portuguese.
    void theSavedLanguageComesFromTheNewestReadableSettings_data()
    {
        // An empty value means the file is not written at all.
        QTest::addColumn<QByteArray>("leftover"); // empty: none
        QTest::addColumn<QByteArray>("sealed");   // empty: none
        QTest::addColumn<int>("language");
        QTest::newRow("nothing saved") << QByteArray() << QByteArray() << 1;
        QTest::newRow("sealed only") << QByteArray() << freshFile({"Lang=2"}) << 2;
        QTest::newRow("the leftover is newer") << freshFile({"Lang=5"}) << freshFile({"Lang=2"}) << 5;
        // The leftover is not text, so the sealed settings give the language.
        QTest::newRow("a damaged leftover") << "\x01\x02binary"_ba << freshFile({"Lang=6"}) << 6;
        QTest::newRow("a leftover without its section") << "Lang=4\r\n"_ba << freshFile({"Lang=3"}) << 3;
        // 7 is outside 1 to 6, so the default 1 (Portuguese) is used.
        QTest::newRow("out of range") << QByteArray() << freshFile({"Lang=7"}) << 1;
        // The sealed file unseals to something that is not settings, so the default 1 is used.
        QTest::newRow("sealed, not settings") << QByteArray() << "SQLite format 3"_ba << 1;
    }

    void theSavedLanguageComesFromTheNewestReadableSettings()
    {
        QFETCH(QByteArray, leftover);
        QFETCH(QByteArray, sealed);
        QFETCH(int, language);
        // The leftover is written plain to SettingsDatPath, while the sealed variant is sealed
        // into SettingsIniPath with the settings phrase.
        const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(m_programFolder.path());
        if (!leftover.isEmpty())
            writeFile(paths.SettingsDatPath, leftover);
        if (!sealed.isEmpty()) {
            const QString plain = m_programFolder.filePath("settings.plain");
            writeFile(plain, sealed);
            uSettings::CryptFile(plain, paths.SettingsIniPath, uSettings::SettingsPassPhrase, true);
        }
        QCOMPARE(savedLanguage(paths), language);
    }

    void textEditsKeepTheRest()
    {
        // Lower-case section name, a BOM, a comment line, a blank line and a final line with no
        // newline.
        ProfileText text("\xEF\xBB\xBF[general]\n; note\nLang=1\n\n[Other]\nx=1"_ba);
        QVERIFY(text.hasSection("General"));
        // setValue returns whether the text changed. The same value under a differently cased key
        // changes nothing.
        QVERIFY(!text.setValue("General", "LANG", "1")); // the key keeps its spelling
        // A new key is inserted after the section's last key, before its blank line.
        QVERIFY(text.setValue("General", "Top", "4"));
        QVERIFY(!text.setValue("General", "Top", "4"));
        // A missing section is appended at the end of the text.
        QVERIFY(text.setValue("New", "a", "b"));
        // The line "x=1" now ends with a newline, since the new section follows it.
        QCOMPARE(text.toBytes(), "\xEF\xBB\xBF[general]\n; note\nLang=1\nTop=4\n\n[Other]\nx=1\n[New]\na=b\n"_ba);
        // Key lookup ignores case; a missing key gives std::nullopt.
        QCOMPARE(text.value("Other", "X"), std::optional<QByteArray>("1"));
        QCOMPARE(text.value("Other", "y"), std::nullopt);
        // An empty ProfileText turns into an empty byte array, with no section header added.
        QCOMPARE(ProfileText().toBytes(), QByteArray());
    }
};

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settingsfile.moc"
