/*
 * Checks runShutdown, which takes a run's ProgramPaths, a ShutdownSteps of callbacks and a
 * notifier, and returns whether the run ended fully. The tests expect it to call saveSettings,
 * then closeConnections, then seal the plain files of the work folder into the sealed files of the
 * program folder, and only then remove the work folder. A step that throws stops everything before
 * sealing, with one error notice. A seal that fails keeps every sealed file as it was, so the next
 * Startup can seal the run's changes in. A work folder that cannot be removed entirely makes
 * runShutdown return false without a notice.
 */
#include "app/Shutdown.h"
#include "app/Startup.h"
#include "app/UserError.h"
#include "app/uSettings.h"
#include "app/WorkFolder.h"
#include "TestSupport.h"
#include "WorkFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace uSettings;

// The end of a run: its steps in order, what a failing step leaves, and the removal of the
// work folder.
class ShutdownTest : public QObject
{
    Q_OBJECT

    static constexpr char Settings[] = "[General]\r\nLang=2\r\n";

    // A run in progress: started, with two series added to its catalogue.
    struct Run
    {
        // series and pictures go to TemporaryProgramFolder. started is true only if prepare
        // returned no exit code and addSeries succeeded, so each test checks it first instead of
        // failing later on a half-made run.
        explicit Run(int series = 3, int pictures = 0)
            : folder(series, pictures)
            , paths(ProgramPaths::forFolder(folder.path()))
        {
            // Held by pointer so a test can destroy it before starting a second Startup on the
            // same folder, which a living Startup would refuse as already running.
            startup = std::make_unique<Startup>(folder.path(), startNotices);
            started = !startup->prepare({}).has_value() && addSeries(paths.SeriesMdbPath, {"New one", "New two"});
        }

        ShutdownSteps steps()
        {
            // Only saveSettings is set and closeConnections is left empty. The tests expect
            // runShutdown to succeed with such steps, as it also does when given {}.
            ShutdownSteps steps;
            // Stands in for the window saving its settings, so there is a plain settings file in
            // the work folder to seal.
            steps.saveSettings = [this] { writeFile(paths.SettingsDatPath, Settings); };
            return steps;
        }

        TemporaryProgramFolder folder;
        ProgramPaths paths;
        RecordingNotifier startNotices;
        std::unique_ptr<Startup> startup;
        bool started = false;
    };

    // Disk space that runs out beyond a size, for this process: writes past it fail as on a
    // full disk. Root is not exempt.
    class FileSizeLimit
    {
    public:
        // Only the soft limit rlim_cur is lowered and the hard limit stays, so the destructor can
        // raise it back without privilege. A file write that would pass the limit then fails,
        // while smaller files are still written.
        explicit FileSizeLimit(rlim_t bytes)
        {
            ::getrlimit(RLIMIT_FSIZE, &m_before);
            // By default SIGXFSZ ends the process. When it is ignored, the write that crosses the
            // limit fails with an error instead.
            m_previousHandler = std::signal(SIGXFSZ, SIG_IGN); // a failed write instead of a dead process
            rlimit limited = m_before;
            limited.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        // Restores the old limit and the previous handler, so later tests in the same process
        // write normally.
        ~FileSizeLimit()
        {
            ::setrlimit(RLIMIT_FSIZE, &m_before);
            std::signal(SIGXFSZ, m_previousHandler);
        }

    private:
        rlimit m_before {};
        void (*m_previousHandler)(int) = nullptr;
    };

private slots:
    // The closeConnections callback checks the disk while it runs. Settings are already saved,
    // nothing is sealed yet, and series.dll is untouched. This proves that sealing comes after
    // both steps.
    void theStepsRunInOrderAndLeaveOnlyTheSealedFiles()
    {
        Run run;
        QVERIFY(run.started);
        const QByteArray seriesBefore = readFile(run.paths.SeriesDllPath);
        QStringList order;
        ShutdownSteps steps;
        steps.saveSettings = [&] {
            order << "save settings";
            writeFile(run.paths.SettingsDatPath, Settings);
        };
        steps.closeConnections = [&] {
            order << "close connections";
            // The settings are saved, nothing is sealed yet.
            QVERIFY(QFileInfo::exists(run.paths.SettingsDatPath));
            QVERIFY(!QFileInfo::exists(run.paths.SettingsIniPath));
            QCOMPARE(readFile(run.paths.SeriesDllPath), seriesBefore);
        };
        RecordingNotifier notifier;
        QVERIFY(runShutdown(run.paths, steps, notifier));
        QCOMPARE(order, QStringList({"save settings", "close connections"}));
        QVERIFY(notifier.notices.isEmpty());

        QVERIFY(!QFileInfo::exists(run.paths.WorkFolder));
        // Hidden entries are listed too, so no leftover, temporary or lock file may remain in the
        // program folder after a full end.
        QCOMPARE(QDir(run.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"backups", "DaZoveri.ini", "forgen.dll", "series.dll"}));
        // A run that started without settings leaves them.
        QCOMPARE(sealedSettings(run.paths.SettingsIniPath, run.folder.path()), QByteArray(Settings));
        // The folder starts with three series. mid(3) skips them, so the two names added during
        // the run must follow them in the sealed catalogue.
        QCOMPARE(sealedSeriesNames(run.paths.SeriesDllPath, run.folder.path()).mid(3), QStringList({"New one", "New two"}));
    }

    // The plain forgen database is gone before the end. The run still ends successfully, and
    // forgen.dll keeps its earlier bytes instead of being emptied or removed.
    void aPlainDatabaseDeletedDuringTheRunKeepsItsSealedFile()
    {
        Run run;
        QVERIFY(run.started);
        const QByteArray forgen = readFile(run.paths.ForgenDllPath);
        QVERIFY(QFile::remove(run.paths.ForgenMdbPath));
        RecordingNotifier notifier;
        QVERIFY(runShutdown(run.paths, run.steps(), notifier));
        QCOMPARE(readFile(run.paths.ForgenDllPath), forgen);
        // 3 series from the start plus the 2 added in Run gives 5, so the series catalogue was
        // still sealed.
        QCOMPARE(sealedSeriesNames(run.paths.SeriesDllPath, run.folder.path()).size(), 5);
        QVERIFY(!QFileInfo::exists(run.paths.WorkFolder));
    }

    void aStepThatFailsEndsTheSequenceThere_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("reason");
        // The four rows cover a UserError from each step, a std::runtime_error and a thrown int.
        // For the int, the notice must start with the generic text given as reason, since there is
        // no message to pass on.
        QTest::newRow("settings cannot be saved") << "save" << "The file 'x' cannot be written: disk full.";
        QTest::newRow("a database cannot be closed") << "close" << "The database cannot be closed.";
        QTest::newRow("an error of another kind") << "close std" << "bad_alloc or the like";
        QTest::newRow("not even an error object") << "close other" << "An unexpected error occurred.";
    }

    void aStepThatFailsEndsTheSequenceThere()
    {
        QFETCH(QString, failing);
        QFETCH(QString, reason);
        Run run;
        QVERIFY(run.started);
        const QByteArray series = readFile(run.paths.SeriesDllPath);
        const QByteArray forgen = readFile(run.paths.ForgenDllPath);
        const QByteArray plainSeries = readFile(run.paths.SeriesMdbPath);
        bool closed = false;
        ShutdownSteps steps;
        steps.saveSettings = [&] {
            if (failing == "save")
                throw UserError(reason);
            writeFile(run.paths.SettingsDatPath, Settings);
        };
        steps.closeConnections = [&] {
            if (failing == "close")
                throw UserError(reason);
            if (failing == "close std")
                throw std::runtime_error(reason.toStdString());
            if (failing == "close other")
                throw 42;
            closed = true;
        };
        RecordingNotifier notifier;
        // In the save row, closeConnections is never called, so closed stays false. In the close
        // rows, the throw comes before closed is set.
        QVERIFY(!runShutdown(run.paths, steps, notifier));
        QVERIFY(!closed);
        QCOMPARE(notifier.notices.size(), 1);
        QCOMPARE(notifier.notices[0].icon, UserNotifier::Icon::Error);
        const QString text = notifier.notices[0].text;
        // The single error notice starts with the error's own text and names the work folder in
        // native separators, where the unsealed data stays.
        QVERIFY2(text.startsWith(reason) && text.contains(QDir::toNativeSeparators(run.paths.WorkFolder)), qPrintable(text));
        // Nothing sealed, nothing removed.
        QVERIFY(!QFileInfo::exists(run.paths.SettingsIniPath));
        QCOMPARE(readFile(run.paths.SeriesDllPath), series);
        QCOMPARE(readFile(run.paths.ForgenDllPath), forgen);
        QCOMPARE(readFile(run.paths.SeriesMdbPath), plainSeries);
    }

    void aSealThatFailsLosesNothing_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("the sealed settings' name is taken by a folder") << "folder";
        QTest::newRow("series.dll cannot be replaced") << "immutable series.dll";
        QTest::newRow("the program folder takes no new files") << "immutable program folder";
        QTest::newRow("the disk is full") << "full disk";
    }

    void aSealThatFailsLosesNothing()
    {
        QFETCH(QString, obstacle);
        // Made larger than any other file so that a per-file size limit can fail the series seal
        // alone.
        Run run(3, 2); // pictures make the series file the largest by far
        QVERIFY(run.started);
        const ProgramPaths &paths = run.paths;
        const QByteArray series = readFile(paths.SeriesDllPath);
        const QByteArray plainSeries = readFile(paths.SeriesMdbPath);

        RecordingNotifier notifier;
        bool ended = true;
        if (obstacle == "folder") {
            // A folder at the sealed settings' path keeps the settings file from being written
            // there. The folder is removed again before the checks and the next start.
            QVERIFY(QDir().mkpath(paths.SettingsIniPath));
            ended = runShutdown(paths, run.steps(), notifier);
            QVERIFY(QDir(paths.SettingsIniPath).removeRecursively());
        } else if (obstacle == "full disk") {
            // Settings (the constant) may be larger than the plain forgen file, so the larger of
            // the two counts as the biggest file that must still be written.
            const qint64 largestOther = std::max(QFileInfo(paths.ForgenMdbPath).size(), qint64(sizeof Settings));
            QVERIFY(plainSeries.size() > 2 * largestOther);
            // Halfway between the two sizes. For example, series 1000 bytes and largestOther 300
            // give a limit of 650: 300 fits and 1000 does not. The check above makes sure this
            // midpoint lies strictly between them.
            FileSizeLimit limit(rlim_t(plainSeries.size() + largestOther) / 2);
            ended = runShutdown(paths, run.steps(), notifier);
        } else {
            // Freezes either series.dll or the whole program folder. If the attribute cannot be
            // set here, the case is skipped with the reason it gives.
            ImmutableAttribute frozen(obstacle == "immutable series.dll" ? paths.SeriesDllPath : run.folder.path());
            if (!frozen.isSet())
                QSKIP(qPrintable(frozen.reason()));
            ended = runShutdown(paths, run.steps(), notifier);
        }

        QVERIFY(!ended);
        QCOMPARE(notifier.notices.size(), 1);
        const QString text = notifier.notices[0].text;
        QVERIFY2(text.contains("cannot be written") && text.contains("have not been lost"), qPrintable(text));
        QCOMPARE(readFile(paths.SeriesDllPath), series);
        // No file named like a sealed file with a suffix added is left beside the real ones after
        // the failed seal.
        QVERIFY(QDir(run.folder.path()).entryList({"*.dll.*", "*.ini.*"}, QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(readFile(paths.SeriesMdbPath), plainSeries);
        // The plain data stays in the work folder, so the next start has the whole run to seal in.
        QCOMPARE(readFile(paths.SettingsDatPath), QByteArray(Settings));

        // The next start, with the obstacle gone, seals the run's changes in.
        run.startup.reset();
        // The run's Startup was released just above. Otherwise this second Startup on the same
        // folder would be refused as already running.
        RecordingNotifier nextNotices;
        Startup next(run.folder.path(), nextNotices);
        QCOMPARE(next.prepare({}), std::nullopt);
        QCOMPARE(nextNotices.notices.size(), 1);
        // Exactly one notice tells the user that the last run did not end properly. The start
        // still goes on, with the run's series names and settings sealed in.
        QVERIFY2(nextNotices.notices[0].text.contains("did not end properly"), qPrintable(nextNotices.notices[0].text));
        QCOMPARE(sealedSeriesNames(paths.SeriesDllPath, run.folder.path()).mid(3), QStringList({"New one", "New two"}));
        QCOMPARE(sealedSettings(paths.SettingsIniPath, run.folder.path()), QByteArray(Settings));
        // Ending this recovered run with empty steps succeeds and removes the work folder.
        QVERIFY(runShutdown(paths, {}, nextNotices));
        QVERIFY(!QFileInfo::exists(paths.WorkFolder));
    }

    void theWorkFolderIsRemovedWithEverythingInIt()
    {
        TemporaryProgramFolder folder;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(workfolder::prepare(paths.WorkFolder));
        // A nested tree with a hidden file, links out of the work folder, a read-only file, and a
        // folder without owner write permission. removeTree must still remove all of it.
        QVERIFY(QDir().mkpath(paths.WorkFolder + "/deep/deeper"));
        writeFile(paths.WorkFolder + "/.hidden", "h");
        writeFile(paths.WorkFolder + "/deep/deeper/file", "f");
        writeFile(folder.filePath("outside"), "must survive");
        QVERIFY(QFile::link(folder.filePath("outside"), paths.WorkFolder + "/deep/link to outside"));
        // If removeTree followed this link, it would empty the program folder. The series.dll
        // check below catches that.
        QVERIFY(QFile::link(folder.path(), paths.WorkFolder + "/link to the program folder"));
        QFile::setPermissions(paths.WorkFolder + "/deep/deeper/file", QFile::ReadOwner);
        QFile::setPermissions(paths.WorkFolder + "/deep/deeper", QFile::ReadOwner | QFile::ExeOwner);

        QVERIFY(workfolder::removeTree(paths.WorkFolder));
        QVERIFY(!QFileInfo::exists(paths.WorkFolder));
        // Links are removed, never followed.
        QCOMPARE(readFile(folder.filePath("outside")), QByteArray("must survive"));
        QVERIFY(QFileInfo::exists(paths.SeriesDllPath));
    }

    void aFileThatCannotBeRemovedStaysWithItsFolder()
    {
        Run run;
        QVERIFY(run.started);
        const QString stubborn = run.paths.WorkFolder + "/held/stubborn";
        QVERIFY(QDir().mkpath(run.paths.WorkFolder + "/held"));
        writeFile(stubborn, "held open elsewhere");
        writeFile(run.paths.WorkFolder + "/held/other", "goes");
        // Ends the test with a skip if the file cannot be made immutable here.
        ImmutableAttribute held(stubborn);
        if (!held.isSet())
            QSKIP(qPrintable(held.reason()));

        RecordingNotifier notifier;
        QVERIFY(!runShutdown(run.paths, run.steps(), notifier));
        // The listing is taken before the attribute is cleared, so it shows what runShutdown left
        // behind.
        const QStringList left = QDir(run.paths.WorkFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        held.clear();
        // Not reported: the sealed files are written already.
        QVERIFY(notifier.notices.isEmpty());
        QCOMPARE(sealedSeriesNames(run.paths.SeriesDllPath, run.folder.path()).size(), 5);
        // The removable sibling "other" is gone. Only the folder holding the stubborn file
        // remains, with that file alone in it.
        QCOMPARE(left, QStringList{"held"});
        QCOMPARE(QDir(run.paths.WorkFolder + "/held").entryList(QDir::Files), QStringList{"stubborn"});
        // Still private to its owner, as the start made it.
        QCOMPARE(QFileInfo(run.paths.WorkFolder).permissions()
                     & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());

        // The next start finds only what is sealed already: nothing to recover.
        run.startup.reset();
        RecordingNotifier next;
        // The work folder left behind holds nothing unsealed, so this start goes on without a
        // notice.
        QCOMPARE(Startup(run.folder.path(), next).prepare({}), std::nullopt);
        QVERIFY(next.notices.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ShutdownTest)
#include "tst_shutdown.moc"
