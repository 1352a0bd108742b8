/*
 * Tests the catalogue backups. Whole runs go through Startup and runShutdown, with series rows
 * written straight into the plain database between them. The tests then check backups::list, the
 * bytes and rows of backed-up sealed files, the limit of KeptBackups, names made within one
 * second, and the CLI "backups" and "restore" commands with their refusals. Each test works on its
 * own TemporaryProgramFolder, and m_scratch takes the unsealed copies.
 */
#include "app/CatalogueBackups.h"
#include "app/Shutdown.h"
#include "app/Startup.h"
#include "app/UserError.h"
#include "app/uSettings.h"
#include "cli/CliCommands.h"
#include "TestSupport.h"
#include "WorkFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTextStream>

#include <memory>

using namespace uSettings;

// Backups of the catalogue: one at each normal end that changed it, the newest ten kept, and
// the restore of one (never while a run works on the folder).
class BackupsTest : public QObject
{
    Q_OBJECT

    // One whole run on the folder: started, the given series added, ended normally.
    static bool runAdding(const QString &folder, const QStringList &names)
    {
        RecordingNotifier notices;
        const ProgramPaths paths = ProgramPaths::forFolder(folder);
        Startup startup(folder, notices);
        // Rows are added between prepare and shutdown, the way a run changes the catalogue.
        if (startup.prepare({}).has_value() || (!names.isEmpty() && !addSeries(paths.SeriesMdbPath, names)))
            return false;
        RecordingNotifier endNotices;
        // A run counts only when its end succeeds and gives no notice.
        return runShutdown(paths, {}, endNotices) && endNotices.notices.isEmpty();
    }

    static QStringList backupNames(const ProgramPaths &paths)
    {
        QStringList names;
        for (const backups::Backup &backup : backups::list(paths))
            names << backup.name;
        return names;
    }

    // Runs the command-line entry in this process; output receives standard output followed by
    // standard error.
    static int cli(const QStringList &arguments, QString *output = nullptr)
    {
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        const int code = runCli(arguments, outStream, errStream);
        outStream.flush();
        if (output)
            *output = out + err;
        return code;
    }

    QTemporaryDir m_scratch;

private slots:
    void aChangingEndKeepsThePreviousCatalogue()
    {
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        const QStringList before = sealedSeriesNames(paths.SeriesDllPath, m_scratch.path());
        const QByteArray sealedBefore = readFile(paths.SeriesDllPath);

        QVERIFY(runAdding(folder.path(), {}));
        // The first run adds nothing, so its end must leave no backup.
        QVERIFY2(backups::list(paths).isEmpty(), "an end that changed nothing keeps no backup");

        QVERIFY(runAdding(folder.path(), {"Nova"}));
        const QList<backups::Backup> kept = backups::list(paths);
        QCOMPARE(kept.size(), 1);
        const QString backedUp = QDir(kept[0].path).filePath("series.dll");
        // The backup holds the sealed bytes from before the changing run.
        QCOMPARE(readFile(backedUp), sealedBefore); // the sealed bytes themselves
        QCOMPARE(sealedSeriesNames(backedUp, m_scratch.path()), before);
        QCOMPARE(sealedSeriesNames(paths.SeriesDllPath, m_scratch.path()), before + QStringList{"Nova"});
        QVERIFY(QFileInfo(QDir(kept[0].path).filePath("forgen.dll")).isFile());
        // Backup names begin with a 19-character local timestamp.
        QVERIFY(QDateTime::fromString(kept[0].name.left(19), "yyyy-MM-dd_HH-mm-ss").isValid());
        // Setting aside leaves nothing else in the backups folder.
        QCOMPARE(QDir(backups::folder(paths)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    }

    void keepsTheNewestTen()
    {
        TemporaryProgramFolder folder(1);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // Twelve changing runs make twelve backups, the first holding the catalogue before run 1,
        // and the rotation keeps KeptBackups of them.
        for (int run = 1; run <= 12; ++run)
            QVERIFY(runAdding(folder.path(), {QStringLiteral("Run %1").arg(run)}));
        const QList<backups::Backup> kept = backups::list(paths);
        QCOMPARE(kept.size(), backups::KeptBackups);
        // Newest first: the newest holds the catalogue before run 12, the oldest the one before run 3.
        QCOMPARE(sealedSeriesNames(QDir(kept.first().path).filePath("series.dll"), m_scratch.path()).last(), "Run 11");
        QCOMPARE(sealedSeriesNames(QDir(kept.last().path).filePath("series.dll"), m_scratch.path()).last(), "Run 2");
    }

    void manyWithinOneSecondKeepTheNewest()
    {
        // Eleven backups stamped with one second: the rotation removes the first, and the next
        // one must still sort as the newest.
        TemporaryProgramFolder folder(1);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // One timestamp for every keep makes the names clash within a second.
        const QDateTime second = QDateTime::currentDateTime();
        QString newest;
        for (int n = 1; n <= backups::KeptBackups + 2; ++n) {
            newest = backups::keep(paths, backups::setAside(paths), second);
            QVERIFY(!newest.isEmpty());
        }
        QCOMPARE(backups::list(paths).size(), backups::KeptBackups);
        // The last name returned must sort first in the list.
        QCOMPARE(backups::list(paths).first().name, newest);
    }

    void restorePutsABackupBack()
    {
        TemporaryProgramFolder folder(1);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(runAdding(folder.path(), {"Ontem"}));
        QVERIFY(runAdding(folder.path(), {"Hoje"}));
        const QStringList today = sealedSeriesNames(paths.SeriesDllPath, m_scratch.path());
        // The newest backup holds the catalogue from before "Hoje" was added.
        const QString yesterday = backups::list(paths).first().name;
        const QByteArray yesterdayBytes = readFile(QDir(backups::folder(paths)).filePath(yesterday + "/series.dll"));

        QString output;
        QCOMPARE(cli({"backups", folder.path()}, &output), 0);
        // The listing starts with the newest name, followed by a tab.
        QVERIFY2(output.startsWith(yesterday + '\t'), qPrintable(output));
        QCOMPARE(cli({"restore", folder.path(), yesterday}, &output), 0);
        QCOMPARE(readFile(paths.SeriesDllPath), yesterdayBytes);
        // The catalogue replaced is the newest backup: the restore can be undone.
        const QString replaced = backups::list(paths).first().path;
        QCOMPARE(sealedSeriesNames(QDir(replaced).filePath("series.dll"), m_scratch.path()), today);
        // The restored catalogue opens in the next run.
        QVERIFY(runAdding(folder.path(), {}));
        // The next run opens the restored catalogue, and "Hoje" is gone.
        QVERIFY(!sealedSeriesNames(paths.SeriesDllPath, m_scratch.path()).contains("Hoje"));
    }

    void restoreRefuses_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("while the program runs") << "running";
        QTest::newRow("a backup that does not exist") << "unknown";
        QTest::newRow("a name outside the backups") << "outside";
        QTest::newRow("work files of a run that never ended") << "leftover";
    }

    void restoreRefuses()
    {
        QFETCH(QString, situation);
        TemporaryProgramFolder folder(1);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        QVERIFY(runAdding(folder.path(), {"Outra"}));
        QString name = backups::list(paths).first().name;
        const QByteArray sealed = readFile(paths.SeriesDllPath);

        RecordingNotifier notices;
        std::unique_ptr<Startup> running;
        // A live Startup whose prepare succeeded holds the folder as a running program would.
        if (situation == "running") {
            running = std::make_unique<Startup>(folder.path(), notices);
            QVERIFY(!running->prepare({}).has_value());
        } else if (situation == "unknown") {
            name = "2001-01-01_00-00-00";
        } else if (situation == "outside") {
            name = "../backups";
        } else {
            // A work folder with a plain series file stands for a run killed before its end.
            QVERIFY(QDir().mkpath(paths.WorkFolder));
            writeFile(paths.SeriesMdbPath, "left behind");
        }
        QString output;
        // Every situation must give exit code 1 and a message, and leave the sealed catalogue and
        // the single backup untouched.
        QCOMPARE(cli({"restore", folder.path(), name}, &output), 1);
        QVERIFY(!output.isEmpty());
        QCOMPARE(readFile(paths.SeriesDllPath), sealed);
        QCOMPARE(backups::list(paths).size(), 1);
    }
};

QTEST_GUILESS_MAIN(BackupsTest)
#include "tst_backups.moc"
