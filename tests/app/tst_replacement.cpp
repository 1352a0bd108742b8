/*
 * Tests cataloguereplacement::replace, which swaps the sealed forgen.dll and series.dll for ones
 * sealed from new plain files, and recoverUnfinished, which finishes or undoes a replacement cut
 * short. newPair builds plain files unlike the sealed pair, sealedPair reads both sealed files for
 * byte comparison, and strayFiles lists leftover .replacing and .bak files and .pending- folders
 * in the backups folder. A replacement killed in a forked child at a chosen step must, after
 * recovery, leave the old or the new pair whole, with the old pair among the backups whenever the
 * new one is in place.
 */
#include "app/CatalogueBackups.h"
#include "app/CatalogueReplacement.h"
#include "app/uSettings.h"
#include "TestSupport.h"
#include "WorkFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace uSettings;

// The sealed pair is replaced as one unit, the pair it replaces kept among the backups, whatever
// moment a kill chooses.
class ReplacementTest : public QObject
{
    Q_OBJECT

    struct Pair
    {
        QByteArray forgen;
        QByteArray series;
        // Compares both files, so a check fails even when only one file of the pair changed.
        bool operator==(const Pair &other) const { return forgen == other.forgen && series == other.series; }
    };

    static Pair sealedPair(const ProgramPaths &paths) { return {readFile(paths.ForgenDllPath), readFile(paths.SeriesDllPath)}; }

    // Plain files of a new pair, each different from the sealed one.
    static QList<cataloguereplacement::NewFile> newPair(const ProgramPaths &paths, const QString &scratch)
    {
        const QString forgen = QDir(scratch).filePath("forgen.mdb");
        const QString series = QDir(scratch).filePath("series.mdb");
        // forgen gets a trailing marker and series gets one added series, Nova, so each new file
        // differs from its sealed one.
        writeFile(forgen, unsealedBytes(paths.ForgenDllPath, ForgenPassPhrase) + "changed");
        writeFile(series, unsealedBytes(paths.SeriesDllPath, SeriesPassPhrase));
        // An empty list comes back when the series cannot be added; the kill test checks for
        // exactly two files.
        if (!addSeries(series, {"Nova"}))
            return {};
        return {{PairId::Forgen, forgen, false}, {PairId::Series, series, false}};
    }

    static QStringList strayFiles(const ProgramPaths &paths)
    {
        // Hidden files are listed too, so a dot-prefixed leftover cannot be missed.
        QStringList stray = QDir(paths.ProgramPath).entryList({"*.replacing", "*.bak"}, QDir::Files | QDir::Hidden);
        stray += QDir(backups::folder(paths)).entryList({".pending-*"}, QDir::Dirs | QDir::Hidden);
        return stray;
    }

private slots:
    void replacesThePairKeepingTheOldOne()
    {
        TemporaryProgramFolder folder(2);
        QTemporaryDir scratch;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        const Pair before = sealedPair(paths);
        // replace returns the name of the backup that holds the old pair, which must be the first
        // entry of backups::list.
        const QString kept = cataloguereplacement::replace(paths, newPair(paths, scratch.path()), QDateTime::currentDateTime());

        QVERIFY(!kept.isEmpty());
        QCOMPARE(backups::list(paths).first().name, kept);
        const QDir backup(backups::list(paths).first().path);
        QCOMPARE((Pair{readFile(backup.filePath("forgen.dll")), readFile(backup.filePath("series.dll"))}), before);
        QCOMPARE(sealedSeriesNames(paths.SeriesDllPath, scratch.path()).last(), "Nova");
        QVERIFY(unsealedBytes(paths.ForgenDllPath, ForgenPassPhrase).endsWith("changed"));
        QVERIFY(strayFiles(paths).isEmpty());
        QVERIFY(!QFileInfo::exists(cataloguereplacement::journalPath(paths)));
    }

    void aFailureBeforeTheJournalChangesNothing()
    {
        TemporaryProgramFolder folder(2);
        QTemporaryDir scratch;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        const Pair before = sealedPair(paths);
        QList<cataloguereplacement::NewFile> files = newPair(paths, scratch.path());
        // A series source that does not exist makes sealing fail before the journal is written, so
        // replace throws UserError and nothing may change.
        files[1].source = scratch.filePath("missing.mdb"); // the second file cannot be sealed

        QVERIFY_THROWS_EXCEPTION(UserError, cataloguereplacement::replace(paths, files, QDateTime::currentDateTime()));
        QCOMPARE(sealedPair(paths), before);
        QVERIFY(backups::list(paths).isEmpty());
        QVERIFY(strayFiles(paths).isEmpty());
    }

    // killedAfter is the count of files in place when the child exits; newPair says whether
    // recovery must end with the new pair in place.
    void aKillAtAnyMomentLeavesOnePairWhole_data()
    {
        QTest::addColumn<int>("killedAfter"); // files in place when killed; -1: before the journal
        QTest::addColumn<bool>("newPair");
        QTest::newRow("new files written, no journal yet") << -1 << false;
        QTest::newRow("journal written, nothing in place") << 0 << true;
        QTest::newRow("between the two files") << 1 << true;
        QTest::newRow("both in place, backup not yet kept") << 2 << true;
    }

    void aKillAtAnyMomentLeavesOnePairWhole()
    {
        QFETCH(int, killedAfter);
        QFETCH(bool, newPair);
        TemporaryProgramFolder folder(2);
        QTemporaryDir scratch;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        const Pair before = sealedPair(paths);
        const QList<cataloguereplacement::NewFile> files = ReplacementTest::newPair(paths, scratch.path());
        QCOMPARE(files.size(), 2);

        // The -1 row needs no child: each new file is sealed to its .replacing name beside the
        // sealed one with no journal, which recovery must discard.
        if (killedAfter < 0) {
            // What a kill while the new files are written leaves: new files without a journal.
            for (const cataloguereplacement::NewFile &file : files)
                CryptFile(file.source, pair(paths, file.id).sealed + ".replacing", pair(paths, file.id).passPhrase, true);
        } else {
            // The fork lets the child leave replace at the chosen step without any cleanup, and
            // the parent then sees the files exactly as left.
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                cataloguereplacement::Hooks hooks;
                hooks.afterReplacing = [killedAfter](int replaced) {
                    // Exit code 0 marks the chosen step; running past replace gives 1, which fails
                    // the exit-status check.
                    if (replaced == killedAfter)
                        ::_exit(0);
                };
                cataloguereplacement::replace(paths, files, QDateTime::currentDateTime(), cataloguereplacement::Backup::Required, hooks);
                ::_exit(1);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            // A journal on disk shows the child stopped after writing it.
            QVERIFY(QFileInfo::exists(cataloguereplacement::journalPath(paths)));
        }

        // recoverUnfinished returns whether it completed the new pair; in every row the journal
        // and all stray files must be gone afterwards.
        QCOMPARE(cataloguereplacement::recoverUnfinished(paths), newPair);
        const Pair after = sealedPair(paths);
        if (newPair) {
            QCOMPARE(sealedSeriesNames(paths.SeriesDllPath, scratch.path()).last(), "Nova");
            QVERIFY(unsealedBytes(paths.ForgenDllPath, ForgenPassPhrase).endsWith("changed"));
            const QDir backup(backups::list(paths).first().path);
            QCOMPARE((Pair{readFile(backup.filePath("forgen.dll")), readFile(backup.filePath("series.dll"))}), before);
        } else {
            QCOMPARE(after, before);
            QVERIFY(backups::list(paths).isEmpty());
        }
        QVERIFY2(strayFiles(paths).isEmpty(), qPrintable(strayFiles(paths).join(", ")));
        QVERIFY(!QFileInfo::exists(cataloguereplacement::journalPath(paths)));
    }
};

QTEST_GUILESS_MAIN(ReplacementTest)
#include "tst_replacement.moc"
