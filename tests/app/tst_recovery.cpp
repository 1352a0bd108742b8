/*
 * Tests the recovery Startup::prepare performs when it finds plain work files left by an earlier
 * run that never shut down. Each case builds a TemporaryProgramFolder, starts a run and abandons
 * it through startAndAbandon, then changes, damages or adds leftovers and starts again with a
 * RecordingNotifier that collects every notice. The checks cover sealing changed leftovers in
 * while the earlier sealed pair is kept as a backup, leaving unchanged ones alone, keeping damaged
 * or oversized leftovers aside sealed under numbered names, rolling back a hot SQLite journal, and
 * ending the start when a damaged file cannot be moved aside.
 */
#include "app/CatalogueBackups.h"
#include "app/Shutdown.h"
#include "app/Startup.h"
#include "app/uSettings.h"
#include "TestSupport.h"
#include "WorkFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace uSettings;

// A start that finds plain files in the work folder, left by a run that never reached the end
// of its shutdown, keeps that run's changes.
class RecoveryTest : public QObject
{
    Q_OBJECT

    // Starts a run on the folder and abandons it without a shutdown, as a killed program would.
    static bool startAndAbandon(const QString &folder)
    {
        // An empty optional from prepare means the start succeeded; the Startup is then dropped
        // with no runShutdown, so its plain work files stay in the folder.
        RecordingNotifier notifier;
        return !Startup(folder, notifier).prepare({}).has_value();
    }

    static QString joinedTexts(const RecordingNotifier &notifier)
    {
        // Joins every notice with a separator line so that a test can search all texts at once and
        // print them when a check fails.
        QStringList texts;
        for (const auto &notice : notifier.notices)
            texts << notice.text;
        return texts.join("\n---\n");
    }

private slots:
    void aChangedLeftoverIsSealedInKeepingThePreviousSealedFile()
    {
        // The number is the count of series the folder starts with, as the later checks show: 3
        // here plus the two added gives 5.
        TemporaryProgramFolder folder(3);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(startAndAbandon(folder.path()));
        QVERIFY(addSeries(paths.SeriesMdbPath, {"Posted before the crash", "And another"}));
        // Plain settings in the .dat file while no sealed DaZoveri.ini exists, which the notice
        // must list as new.
        writeFile(paths.SettingsDatPath, "[General]\r\nLang=3\r\n");
        const QByteArray seriesBefore = readFile(paths.SeriesDllPath);
        const QByteArray forgenBefore = readFile(paths.ForgenDllPath);

        RecordingNotifier notifier;
        Startup startup(folder.path(), notifier);
        QCOMPARE(startup.prepare({}), std::nullopt);

        // Exactly one information notice names everything that was sealed in.
        QCOMPARE(notifier.notices.size(), 1);
        QCOMPARE(notifier.notices[0].icon, UserNotifier::Icon::Information);
        const QString text = notifier.notices[0].text;
        QVERIFY2(text.contains("did not end properly") && text.contains("'series.dll' (the previous one is kept as 'backups/") && text.contains("'DaZoveri.ini' (new)"),
                 qPrintable(text));
        QVERIFY2(!text.contains("forgen"), qPrintable(text)); // unchanged: nothing to do
        // The sealed catalogue now holds the three starting series followed by the two added
        // before the crash.
        QCOMPARE(sealedSeriesNames(paths.SeriesDllPath, folder.path()).mid(3),
                 QStringList({"Posted before the crash", "And another"}));
        // The pair as it was is the one backup, kept whole.
        const QList<backups::Backup> kept = backups::list(paths);
        // One backup only, holding the earlier sealed pair byte for byte, forgen.dll included
        // although forgen itself did not change.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(QDir(kept[0].path).filePath("series.dll")), seriesBefore);
        QCOMPARE(readFile(QDir(kept[0].path).filePath("forgen.dll")), forgenBefore);
        QCOMPARE(readFile(paths.ForgenDllPath), forgenBefore);
        QVERIFY(QDir(folder.path()).entryList({"*.bak"}, QDir::Files).isEmpty());
        QCOMPARE(sealedSettings(paths.SettingsIniPath, folder.path()), QByteArray("[General]\r\nLang=3\r\n"));
        // The run goes on with the recovered files, not with the older sealed ones.
        QCOMPARE(seriesNames(paths.SeriesMdbPath).size(), 5);
        QCOMPARE(readFile(paths.SettingsDatPath), QByteArray("[General]\r\nLang=3\r\n"));
    }

    void anUnchangedLeftoverNeedsNothing()
    {
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(startAndAbandon(folder.path()));
        // Hidden files are listed too, so any temporary file the second start left behind would
        // show up in the comparison.
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        const QByteArray sealed = readFile(paths.SeriesDllPath);

        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
        // Only the usual warning about the missing settings file.
        QCOMPARE(notifier.notices.size(), 1);
        // With nothing to recover, the only notice is the usual one, since this folder has no
        // settings file.
        QCOMPARE(notifier.notices[0].text, Startup::SettingsMissingText);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
        QCOMPARE(readFile(paths.SeriesDllPath), sealed);
    }

    void aDamagedLeftoverIsKeptAsideAndTheStartGoesOnFromTheSealedFile()
    {
        TemporaryProgramFolder folder(3);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(startAndAbandon(folder.path()));
        QVERIFY(addSeries(paths.SeriesMdbPath, {"Lost in a damaged file?"}));
        // The plain catalogue must be larger than two 4096-byte pages so that the bytes
        // overwritten below lie inside it.
        QByteArray damaged = readFile(paths.SeriesMdbPath);
        QVERIFY(damaged.size() > 8192);
        for (int i = 4096 + 8; i < 4096 + 200; ++i) // the second page's header and cell pointers
            damaged[i] = char(0xA5);
        writeFile(paths.SeriesMdbPath, damaged);
        const QByteArray sealed = readFile(paths.SeriesDllPath);

        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
        // Two notices, the damage warning first.
        QCOMPARE(notifier.notices.size(), 2);
        QCOMPARE(notifier.notices[0].icon, UserNotifier::Icon::Warning);
        const QString text = notifier.notices[0].text;
        // The damaged plain file is moved aside with .damaged appended to its name, and the notice
        // shows that path with native separators.
        const QString kept = folder.filePath("series.mdb.damaged");
        QVERIFY2(text.contains("damaged") && text.contains(QDir::toNativeSeparators(kept)), qPrintable(text));
        // Kept sealed: no plain catalogue data lies in the program folder.
        QVERIFY(readFile(kept) != damaged);
        QCOMPARE(unsealedBytes(kept, SeriesPassPhrase), damaged);
        // The sealed catalogue stays as it was and no .bak is made; the run unseals series.dll
        // again, so the three starting series come back without the one added.
        QCOMPARE(readFile(paths.SeriesDllPath), sealed);
        QVERIFY(!QFileInfo::exists(paths.SeriesDllPath + ".bak"));
        QCOMPARE(seriesNames(paths.SeriesMdbPath).size(), 3); // unsealed afresh
    }

    void aSecondDamagedLeftoverDoesNotReplaceTheFirstKeptOne()
    {
        TemporaryProgramFolder folder(1);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // Two rounds on one folder: the first leftover takes the .damaged name and the second must
        // take .damaged-2, leaving the first in place, as the check after the loop confirms.
        for (const char *name : {"DaZoveri.dat.damaged", "DaZoveri.dat.damaged-2"}) {
            QVERIFY(startAndAbandon(folder.path()));
            const QByteArray notSettings = QByteArray("stale leftover ") + name; // no [General]: not settings
            writeFile(paths.SettingsDatPath, notSettings);
            RecordingNotifier notifier;
            QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
            QVERIFY2(joinedTexts(notifier).contains(name), qPrintable(joinedTexts(notifier)));
            QCOMPARE(unsealedBytes(folder.filePath(name), SettingsPassPhrase), notSettings);
        }
        QCOMPARE(unsealedBytes(folder.filePath("DaZoveri.dat.damaged"), SettingsPassPhrase),
                 QByteArray("stale leftover DaZoveri.dat.damaged"));
    }

    // One limit for settings at every path: far too large after a crash as at a start, and what
    // is kept aside is kept sealed.
    void farTooLargeSettingsLeftAfterACrashAreKeptSealed()
    {
        TemporaryProgramFolder folder(1);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(startAndAbandon(folder.path()));
        // A valid header followed by 10 MiB of semicolons, so only the size, not the content,
        // marks these settings as far too large.
        const QByteArray large = "[General]\r\nLang=3\r\n" + QByteArray(10 << 20, ';');
        writeFile(paths.SettingsDatPath, large);
        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
        QVERIFY2(joinedTexts(notifier).contains("far too large"), qPrintable(joinedTexts(notifier)));
        const QString kept = folder.filePath("DaZoveri.dat.damaged");
        // Kept aside sealed, so the stored file no longer begins with the plain header, while
        // unsealing gives the original bytes back.
        QVERIFY(!readFile(kept).startsWith("[General]"));
        QCOMPARE(unsealedBytes(kept, SettingsPassPhrase), large);
    }

    void aHotJournalIsRolledBackNotDeleted()
    {
        TemporaryProgramFolder folder(3);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(startAndAbandon(folder.path()));
        const QByteArray original = readFile(paths.SeriesMdbPath);

        // A process dies in the middle of a large write: the database file already holds some of
        // the new pages, the journal beside it the old ones.
        const pid_t child = ::fork();
        if (child == 0) {
            sqlite3 *db = nullptr;
            sqlite3_open(QFile::encodeName(paths.SeriesMdbPath).constData(), &db);
            sqlite3_exec(db,
                         "PRAGMA cache_size=2; BEGIN;"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000)"
                         " INSERT INTO serie (nome_serie, texto) SELECT 'half-written ' || i, hex(randomblob(400)) FROM n;",
                         nullptr, nullptr, nullptr);
            ::_exit(0); // no commit, no close
        }
        int status = 0;
        // Waiting for the child makes sure the half-written state is complete on disk before the
        // checks.
        QCOMPARE(::waitpid(child, &status, 0), child);
        const QString journal = paths.SeriesMdbPath + "-journal";
        QVERIFY(QFileInfo(journal).size() > 0);
        QVERIFY(readFile(paths.SeriesMdbPath) != original); // deleting the journal would keep this

        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
        // The start must let SQLite roll the journal back: the journal is gone and the database
        // file matches its earlier bytes exactly.
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(readFile(paths.SeriesMdbPath), original);
        // Rolled back, the leftover is the sealed catalogue again: nothing to seal, nothing to tell
        // beyond the usual warning about the missing settings.
        QCOMPARE(notifier.notices.size(), 1);
        QVERIFY(!QFileInfo::exists(paths.SeriesDllPath + ".bak"));
    }

    void aJournalThatWasNeverMadeValidIsNoDamage()
    {
        // A process killed while it began a write: the journal exists, its header never written.
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(startAndAbandon(folder.path()));
        QVERIFY(addSeries(paths.SeriesMdbPath, {"Posted before"}));
        writeFile(paths.SeriesMdbPath + "-journal", QByteArray(28, '\0') + QByteArray(4096, 'p'));

        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
        // Not taken as damage: the series added before the journal appeared is sealed in, and the
        // database stays writable, as the next lines check.
        QVERIFY2(!joinedTexts(notifier).contains("damaged"), qPrintable(joinedTexts(notifier)));
        QCOMPARE(sealedSeriesNames(paths.SeriesDllPath, folder.path()).mid(2), QStringList{"Posted before"});
        QVERIFY(addSeries(paths.SeriesMdbPath, {"And on"})); // the run writes on as usual
        QCOMPARE(seriesNames(paths.SeriesMdbPath).mid(2), QStringList({"Posted before", "And on"}));
    }

    void aJournalWithoutItsDatabaseIsKeptAside()
    {
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(startAndAbandon(folder.path()));
        // Deleting the database while a journal is written beside it leaves a journal with nothing
        // to apply to.
        QVERIFY(QFile::remove(paths.SeriesMdbPath));
        writeFile(paths.SeriesMdbPath + "-journal", "journal of a database that is gone");

        RecordingNotifier notifier;
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt);
        // The journal is kept aside sealed with the series pass phrase, and a fresh plain
        // catalogue with the two starting series is unsealed.
        QVERIFY(joinedTexts(notifier).contains("series.mdb-journal.damaged"));
        QCOMPARE(unsealedBytes(folder.filePath("series.mdb-journal.damaged"), SeriesPassPhrase),
                 QByteArray("journal of a database that is gone"));
        QVERIFY(!QFileInfo::exists(paths.SeriesMdbPath + "-journal"));
        QCOMPARE(seriesNames(paths.SeriesMdbPath).size(), 2);
    }

    void aLeftoverThatCannotBeSealedInCarriesOnAndIsSealedAtTheEnd()
    {
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(startAndAbandon(folder.path()));
        writeFile(paths.SettingsDatPath, "[General]\r\nLang=4\r\n");
        QVERIFY(QDir().mkpath(paths.SettingsIniPath)); // nothing can replace a folder, not even root

        {
            RecordingNotifier notifier;
            Startup startup(folder.path(), notifier);
            QCOMPARE(startup.prepare({}), std::nullopt);
            // One warning in place of the usual missing-settings one, since plain settings are
            // present.
            QCOMPARE(notifier.notices.size(), 1); // and no warning that the settings are missing
            QCOMPARE(notifier.notices[0].icon, UserNotifier::Icon::Warning);
            QVERIFY2(notifier.notices[0].text.contains("could not be sealed into 'DaZoveri.ini'"),
                     qPrintable(notifier.notices[0].text));
            // The plain leftover stays in place, so the run goes on with Lang=4.
            QCOMPARE(readFile(paths.SettingsDatPath), QByteArray("[General]\r\nLang=4\r\n"));

            // With the folder removed, runShutdown seals the leftover settings as usual; the
            // result is checked once the notifier's scope has ended.
            QVERIFY(QDir(paths.SettingsIniPath).removeRecursively());
            QVERIFY(runShutdown(paths, {}, notifier));
        }
        QCOMPARE(sealedSettings(paths.SettingsIniPath, folder.path()), QByteArray("[General]\r\nLang=4\r\n"));
    }

    void aDamagedLeftoverThatCannotBeMovedAsideEndsTheStart()
    {
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(startAndAbandon(folder.path()));
        // This short file is treated as damaged and must be moved aside, as the notice below
        // shows.
        writeFile(paths.SeriesMdbPath, "SQLite format 3");
        const QByteArray sealed = readFile(paths.SeriesDllPath);
        // When the attribute cannot be set on this machine, the test is skipped with the reason
        // given.
        ImmutableAttribute frozen(folder.path()); // no new names in the program folder
        if (!frozen.isSet())
            QSKIP(qPrintable(frozen.reason()));

        RecordingNotifier notifier;
        // prepare returns Startup::Failed and shows a single error notice.
        QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::optional<int>(Startup::Failed));
        // Cleared right after prepare, before any check that could return early, so the folder is
        // writable again for the later reads and its removal.
        frozen.clear();
        QCOMPARE(notifier.notices.size(), 1);
        QCOMPARE(notifier.notices[0].icon, UserNotifier::Icon::Error);
        QVERIFY2(notifier.notices[0].text.contains("cannot be moved aside"), qPrintable(notifier.notices[0].text));
        QCOMPARE(readFile(paths.SeriesMdbPath), QByteArray("SQLite format 3")); // not overwritten
        QCOMPARE(readFile(paths.SeriesDllPath), sealed);
    }
};

QTEST_GUILESS_MAIN(RecoveryTest)
#include "tst_recovery.moc"
