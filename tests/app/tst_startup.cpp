/*
 * Checks Startup::prepare, which takes the command-line arguments and returns std::nullopt to go
 * on or an exit code to end the program, reporting through a RecordingNotifier. A normal start
 * unseals the settings and both databases into a work folder that only its owner can read. A
 * settings file that is missing, too large, a link, a FIFO or damaged gives one warning; the file
 * is moved aside as .damaged and defaults are used. A missing, damaged or unreadable database, or
 * a bad -pid value, ends the start, and the sealed files stay as they were with no plain copy left
 * behind. While a Startup lives, a second start on the same program folder is refused.
 */
#include "app/Shutdown.h"
#include "app/Startup.h"
#include "app/uSettings.h"
#include "TestSupport.h"
#include "WorkFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <QMap>

#include <sys/stat.h>

using namespace uSettings;

class StartupTest : public QObject
{
    Q_OBJECT

private:
    // Collects the notice texts in the order they were sent, so tests can compare the last one.
    static QStringList texts(const RecordingNotifier &notifier)
    {
        QStringList result;
        for (const auto &notice : notifier.notices)
            result << notice.text;
        return result;
    }

private slots:
    void startsWithoutSettingsAfterAWarning()
    {
        TemporaryProgramFolder folder;
        RecordingNotifier notifier;
        Startup startup(folder.path(), notifier);
        // With no sealed settings present, prepare still returns std::nullopt after one warning.
        QCOMPARE(startup.prepare({}), std::nullopt);

        QCOMPARE(notifier.notices.size(), 1);
        QCOMPARE(notifier.notices[0].icon, UserNotifier::Icon::Warning);
        QCOMPARE(notifier.notices[0].caption, QStringLiteral("Error"));
        QCOMPARE(notifier.notices[0].text,
                 QStringLiteral("File 'DaZoveri.ini' was not founded on computer.\rThe default settings will be used.\r"
                                "The file will be created when you close the program.\rPlease, do not change nor delete the file!"));
        const ProgramPaths &paths = startup.paths();
        QVERIFY(QFileInfo(paths.ForgenMdbPath).isFile());
        QVERIFY(QFileInfo(paths.SeriesMdbPath).isFile());
        // No plain settings file is made at the start: defaults are used until the end writes one.
        QVERIFY(!QFileInfo::exists(paths.SettingsDatPath));
        // The work folder grants no read permission to group or others and no execute permission
        // to others.
        QCOMPARE(QFileInfo(paths.WorkFolder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
    }

    void unsealsExistingSettingsSilently()
    {
        TemporaryProgramFolder folder;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        writeFile(folder.filePath("settings.plain"), "[General]\nLang=3\n");
        CryptFile(folder.filePath("settings.plain"), paths.SettingsIniPath, SettingsPassPhrase, true);
        // (What a start does with plain files an unfinished run left behind: tst_recovery.)

        RecordingNotifier notifier;
        // An existing sealed settings file is unsealed to the plain path byte for byte, and no
        // notice is sent.
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
        QVERIFY(notifier.notices.isEmpty());
        QCOMPARE(readFile(paths.SettingsDatPath), QByteArray("[General]\nLang=3\n"));
    }

    void endsWhenADatabaseIsMissing_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("message");
        QTest::newRow("forgen") << QStringList{"forgen.dll"} << Startup::ForgenMissingText;
        QTest::newRow("series") << QStringList{"series.dll"} << Startup::SeriesMissingText;
        // With both files gone, the last notice names forgen.dll only, so the forgen check runs
        // first and ends the start.
        QTest::newRow("both: only the first is told") << QStringList{"forgen.dll", "series.dll"} << Startup::ForgenMissingText;
    }

    void endsWhenADatabaseIsMissing()
    {
        QFETCH(QStringList, removed);
        QFETCH(QString, message);
        TemporaryProgramFolder folder;
        for (const QString &name : removed)
            QVERIFY(QFile::remove(folder.filePath(name)));
        RecordingNotifier notifier;
        Startup startup(folder.path(), notifier);
        QCOMPARE(startup.prepare({}), std::optional<int>(1));
        QCOMPARE(texts(notifier).last(), message);
        QCOMPARE(notifier.notices.last().icon, UserNotifier::Icon::Error);
        QVERIFY(message.contains("was not founded.\rThis program will close."));
        // Neither database was unsealed.
        QVERIFY(!QFileInfo::exists(startup.paths().ForgenMdbPath));
        QVERIFY(!QFileInfo::exists(startup.paths().SeriesMdbPath));
    }

    void aBadPidEndsTheStartBeforeTheWorkFolder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("empty value") << QStringList{"-pid", "-x"};
        QTest::newRow("not a number") << QStringList{"-pid:abc"};
    }

    void aBadPidEndsTheStartBeforeTheWorkFolder()
    {
        QFETCH(QStringList, arguments);
        TemporaryProgramFolder folder;
        RecordingNotifier notifier;
        Startup startup(folder.path(), notifier);
        // A -pid without a usable number gives exit code 2. The start ends before the work folder
        // exists.
        QCOMPARE(startup.prepare(arguments), std::optional<int>(2));
        QVERIFY(!QFileInfo::exists(startup.paths().WorkFolder));
        QCOMPARE(notifier.notices.size(), 1);
        QVERIFY(notifier.notices[0].text.contains(PidSwitch_value(arguments)));
    }

    void aPidOfAnEndedProcessGoesOnAtOnce()
    {
        TemporaryProgramFolder folder;
        RecordingNotifier notifier;
        // The pid is far above the process ids in use, and prepare goes on with std::nullopt.
        QCOMPARE(Startup(folder.path(), notifier).prepare({"-pid", "999999999"}), std::nullopt);
    }

    void anAccessCatalogueIsNamedAndLeftAlone()
    {
        // sharedDataPath gives an empty string when the corpus file is absent, and the test is
        // then skipped.
        const QString access = sharedDataPath("corpus/mdb/legacy-catalogue.mdb");
        if (access.isEmpty())
            QSKIP("the shared Access corpus is absent");
        TemporaryProgramFolder folder;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // Sealed with the 40-bit RC4 key strength, so the start can unseal it and recognise what
        // kind of catalogue it holds.
        cryptFileWithKey(access, paths.SeriesDllPath, SeriesPassPhrase, SealKeyStrength::Rc4With40BitKey);
        const QByteArray sealed = readFile(paths.SeriesDllPath);

        RecordingNotifier notifier;
        // Such a catalogue ends the start with code 1 and is named in the last notice. Its sealed
        // file stays byte for byte, and no plain copy is made.
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::optional<int>(1));
        QVERIFY(texts(notifier).last().contains("Microsoft Access catalogue"));
        QCOMPARE(readFile(paths.SeriesDllPath), sealed);
        QVERIFY(!QFileInfo::exists(paths.SeriesMdbPath));
    }

    void aDamagedCatalogueIsReportedAndKept()
    {
        TemporaryProgramFolder folder;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QByteArray damaged = readFile(paths.SeriesDllPath);
        // XOR of the first 64 bytes spoils the file's start, and the start must report it as
        // damaged without changing it.
        for (int i = 0; i < 64; ++i)
            damaged[i] = char(damaged[i] ^ 0x5A);
        writeFile(paths.SeriesDllPath, damaged);

        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::optional<int>(1));
        QVERIFY(texts(notifier).last().contains("damaged"));
        QCOMPARE(readFile(paths.SeriesDllPath), damaged);
    }

    // A start that ends before the run leaves no plain data behind: what it had unsealed
    // already (the settings, the genres) is removed with the work folder; the sealed files stay.
    // Files that are not regular files (a FIFO would block the open for ever) are unreadable.
    void aRefusedStartLeavesNoPlainFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged series.dll") << "damaged series.dll" << "is damaged";
        QTest::newRow("FIFO series.dll") << "FIFO series.dll" << "cannot be read: it is not a regular file";
        QTest::newRow("FIFO forgen.dll") << "FIFO forgen.dll" << "cannot be read: it is not a regular file";
        QTest::newRow("folder series.dll") << "folder series.dll" << "was not founded";
    }

    void aRefusedStartLeavesNoPlainFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // The settings are sealed and their plain source removed, so the program folder holds only
        // sealed files before the fault is set up.
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        writeFile(folder.filePath("settings.plain"), "[General]\nLang=3\n");
        CryptFile(folder.filePath("settings.plain"), paths.SettingsIniPath, SettingsPassPhrase, true);
        QFile::remove(folder.filePath("settings.plain"));
        const QString target = fault.endsWith("forgen.dll") ? paths.ForgenDllPath : paths.SeriesDllPath;
        QVERIFY(QFile::remove(target));
        // A FIFO, a folder or 4096 filler bytes take the place of the chosen sealed database.
        if (fault.startsWith("FIFO"))
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        else if (fault.startsWith("folder"))
            QVERIFY(QDir().mkdir(target));
        else
            writeFile(target, QByteArray(4096, '\x5A'));
        QMap<QString, QByteArray> sealed;
        // QDir::Files lists only regular files, so the FIFO or folder put in place is not read
        // here and would not block the test.
        for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
            sealed.insert(name, readFile(folder.filePath(name)));

        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::optional<int>(Startup::Failed));
        QVERIFY2(texts(notifier).last().contains(message), qPrintable(texts(notifier).last()));
        // The settings and genres that were unsealed before the failure are removed along with the
        // work folder.
        QVERIFY(!QFileInfo::exists(paths.WorkFolder));
        QMap<QString, QByteArray> after;
        for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
            after.insert(name, readFile(folder.filePath(name)));
        QCOMPARE(after, sealed);
    }

    // A start takes in no settings file that the program could not take in again after writing
    // its own keys back: a file at the limit is kept aside as it is (sealed), defaults are used,
    // and the program's own file opens at the next start without a word.
    void settingsTooLargeAreKeptAsideAtAStart_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("far over the limit") << LargestSettingsFile * 2;
        QTest::newRow("exactly at the limit") << LargestSettingsFile;
        QTest::newRow("too close to the limit to be written back") << LargestTakenSettingsFile + 1;
    }

    void settingsTooLargeAreKeptAsideAtAStart()
    {
        QFETCH(qint64, size);
        TemporaryProgramFolder folder;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        const QByteArray head = "[General]\nLang=3\n";
        // head is 17 bytes, so the filler is size - 18 semicolons, and the final newline makes the
        // file exactly size bytes. For size 100 that is 17 + 82 + 1.
        writeFile(folder.filePath("settings.plain"), head + QByteArray(size - head.size() - 1, ';') + "\n");
        CryptFile(folder.filePath("settings.plain"), paths.SettingsIniPath, SettingsPassPhrase, true);
        QFile::remove(folder.filePath("settings.plain"));
        {
            RecordingNotifier notifier;
            Startup startup(folder.path(), notifier);
            QCOMPARE(startup.prepare({}), std::nullopt);
            QCOMPARE(notifier.notices.size(), 1);
            QVERIFY2(notifier.notices[0].text.contains("far too large"), qPrintable(notifier.notices[0].text));
            // The sealed file is copied aside unchanged and stays in place, so the next start
            // finds the program's own file only after the end has sealed it over.
            QCOMPARE(readFile(paths.SettingsIniPath + ".damaged"), readFile(paths.SettingsIniPath));
            QVERIFY(!QFileInfo::exists(paths.SettingsDatPath));
            writeFile(paths.SettingsDatPath, "[General]\r\nLang=3\r\n"); // what the window saves
            QVERIFY(runShutdown(paths, {}, notifier));
        }
        // The first Startup was destroyed at the end of the block above, so this start is not
        // refused as a second run.
        RecordingNotifier next;
        QCOMPARE(Startup(folder.path(), next).prepare({}), std::nullopt);
        // The settings the end wrote back are small enough to be taken in without a notice.
        QVERIFY(next.notices.isEmpty());
    }

    // Settings that are a link to a file elsewhere are neither read nor written through: the link
    // is moved aside as it is, and the end writes the program's own settings file.
    void aSettingsLinkIsNeverWrittenThrough()
    {
        TemporaryProgramFolder folder;
        QTemporaryDir elsewhere;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        const QString outside = elsewhere.filePath("system-file");
        writeFile(outside, "belongs to someone else\n");
        QFile::remove(paths.SettingsIniPath);
        // The sealed settings path is made a link to a file outside the program folder.
        QVERIFY(QFile::link(outside, paths.SettingsIniPath));
        {
            RecordingNotifier notifier;
            Startup startup(folder.path(), notifier);
            QCOMPARE(startup.prepare({}), std::nullopt);
            QCOMPARE(notifier.notices.size(), 1);
            QVERIFY2(notifier.notices[0].text.contains("not a regular file"), qPrintable(notifier.notices[0].text));
            // The link itself is moved aside, not copied through, so the outside file is never
            // opened for writing.
            QVERIFY(QFileInfo(paths.SettingsIniPath + ".damaged").isSymLink());
            writeFile(paths.SettingsDatPath, "[General]\r\nLang=3\r\n");
            QVERIFY(runShutdown(paths, {}, notifier));
        }
        QCOMPARE(readFile(outside), QByteArray("belongs to someone else\n"));
        // The end writes a new regular settings file in place of the link.
        QVERIFY(!QFileInfo(paths.SettingsIniPath).isSymLink());
        QCOMPARE(sealedSettings(paths.SettingsIniPath, elsewhere.path()), QByteArray("[General]\r\nLang=3\r\n"));
    }

    void aSettingsFifoIsNotReadButKeptAsIs()
    {
        TemporaryProgramFolder folder;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // Opening a FIFO for reading would block until a writer appears, so the start must see it
        // is not a regular file and never open it.
        QCOMPARE(::mkfifo(QFile::encodeName(paths.SettingsIniPath).constData(), 0600), 0);
        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
        QCOMPARE(notifier.notices.size(), 1);
        QVERIFY2(notifier.notices[0].text.contains("not a regular file"), qPrintable(notifier.notices[0].text));
        QVERIFY(!QFileInfo::exists(paths.SettingsDatPath));
    }

    void damagedSettingsAreKeptAsideAndDefaultsUsed()
    {
        TemporaryProgramFolder folder;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // 18 bytes that are not sealed settings. They are moved aside unchanged under a warning,
        // and defaults are used.
        writeFile(paths.SettingsIniPath, QByteArray("\x01\x02\x03\x04\x05 not settings", 18));
        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
        QCOMPARE(notifier.notices.size(), 1);
        QCOMPARE(notifier.notices[0].icon, UserNotifier::Icon::Warning);
        QCOMPARE(readFile(paths.SettingsIniPath + ".damaged"), readFile(paths.SettingsIniPath));
        QVERIFY(!QFileInfo::exists(paths.SettingsDatPath));
    }

    void aSecondStartOnTheSameFolderEndsWithoutTouchingTheFirstRunsFiles()
    {
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        RecordingNotifier firstNotices;
        // Held by pointer so the first run can be ended halfway through the test.
        auto first = std::make_unique<Startup>(folder.path(), firstNotices);
        QCOMPARE(first->prepare({}), std::nullopt);
        // The first run's newest data, not yet sealed.
        writeFile(paths.SeriesMdbPath, readFile(paths.SeriesMdbPath) + QByteArray(512, 'n'));
        const QByteArray running = readFile(paths.SeriesMdbPath);
        const QStringList workFiles = QDir(paths.WorkFolder).entryList(QDir::Files | QDir::Hidden);

        RecordingNotifier notifier;
        // The second start returns Startup::AlreadyRunning with one notice and changes no file of
        // the first run. It makes no backup or .damaged file either.
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::optional<int>(Startup::AlreadyRunning));
        QCOMPARE(notifier.notices.size(), 1);
        QCOMPARE(notifier.notices[0].names, QStringList({"AlreadyRunning"}));
        QCOMPARE(notifier.notices[0].text, "Quindrelo is already running from this folder.\rThis program will close.");
        QCOMPARE(readFile(paths.SeriesMdbPath), running);
        QCOMPARE(QDir(paths.WorkFolder).entryList(QDir::Files | QDir::Hidden), workFiles);
        QVERIFY(QDir(folder.path()).entryList({"*.bak", "*.damaged*"}).isEmpty());

        // Once the first run is over, the folder is free again.
        first.reset();
        RecordingNotifier later;
        // With the first Startup destroyed, the folder is no longer held as running.
        QVERIFY(Startup(folder.path(), later).prepare({}) != std::optional<int>(Startup::AlreadyRunning));
    }

    void runsOnDifferentFoldersDoNotMeet()
    {
        TemporaryProgramFolder one;
        TemporaryProgramFolder other;
        RecordingNotifier notifier;
        // Both Startups live at once and share one notifier. Runs on different folders must both
        // start, so the hold on a folder is per folder.
        Startup first(one.path(), notifier);
        Startup second(other.path(), notifier);
        QCOMPARE(first.prepare({}), std::nullopt);
        QCOMPARE(second.prepare({}), std::nullopt);
        // No lock file is left among the program's files.
        QCOMPARE(QDir(one.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"forgen.dll", "series.dll"}));
    }

private:
    static QString PidSwitch_value(const QStringList &arguments)
    {
        // For "-pid:abc" this returns "abc", dropping the five characters of "-pid:". With two
        // arguments it returns an empty string.
        return arguments.size() == 1 ? arguments[0].mid(5) : QString();
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
