/*
 * Exercises CatalogueService on temporary program folders: exporting a catalogue and importing it
 * into another, replacing one series from a partial CSV, and a table of situations in which
 * export, import or restore must be refused. Results are checked in two ways. The sealed
 * series.dll is turned back into a plain SQLite file, and every row is compared column by column
 * as SQLite's quote() renders it. The raw bytes of both catalogues, the user's own file and the
 * number of backups are compared before and after. A write that succeeds must leave the catalogue
 * it replaced in the backup named by lastBackup().
 */
#include "app/CatalogueBackups.h"
#include "app/uSettings.h"
#include "data/CatalogueSchema.h"
#include "data/CatalogueService.h"
#include "platform/FolderLock.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <sys/stat.h>

using namespace uSettings;

// Every change to a program folder's catalogue as a whole through the one service: what the
// catalogue holds afterwards, to the byte, and the pair it replaced kept among the backups; or a
// clear refusal with nothing changed.
class CatalogueServiceTest : public QObject
{
    Q_OBJECT

    // Every row of a sealed series file, each column as SQLite quotes it (type and bytes).
    static QStringList sealedRows(const QString &sealed)
    {
        // The plain copy lives in a scratch folder that is removed when this function returns, so
        // nothing is left beside the program folder.
        QTemporaryDir scratch;
        const QString plain = scratch.filePath("series.mdb");
        // Writes the plain series.mdb that SQLite opens below. The columns come from the schema,
        // so a column added there is compared too.
        CryptFile(sealed, plain, SeriesPassPhrase, false);
        QStringList quoted;
        // quote() gives type and value together: text such as 'Outro nome', NULL as NULL, and a
        // blob as an X'..' hex literal. Two rows therefore compare equal only if every column has
        // the same type and the same bytes.
        for (const QString &column : CatalogueSchema::columnNames("serie"))
            quoted << QStringLiteral("quote(%1)").arg(column);
        QStringList rows;
        {
            // A named connection keeps this read apart from the default one. The inner braces end
            // db before removeDatabase, which must not run while a QSqlDatabase for that name is
            // still alive.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rows");
            db.setDatabaseName(plain);
            if (db.open()) {
                // Joins all columns of a row with '|' into one text, ordered by PK so that two
                // catalogues compare row for row. A file that does not open yields an empty list.
                QSqlQuery query(QStringLiteral("SELECT %1 FROM serie ORDER BY PK").arg(quoted.join(" || '|' || ")), db);
                while (query.next())
                    rows << query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase("rows");
        return rows;
    }

    // Writes the bytes and hands back the path, so a test can create an input file inside the very
    // call that reads it.
    static QString write(const QString &path, const QByteArray &bytes)
    {
        writeFile(path, bytes);
        return path;
    }

private slots:
    void exportThenImportKeepsEveryColumn_data()
    {
        // Runs the round trip once per format. The same int is cast to both
        // CatalogueExport::Format and CatalogueImport::Format, so the two enums must number Csv
        // and Json alike.
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << int(CatalogueExport::Format::Csv);
        QTest::newRow("json") << int(CatalogueExport::Format::Json);
    }

    void exportThenImportKeepsEveryColumn()
    {
        QFETCH(int, format);
        // The source holds six series, with three pictures as the check below expects. The target
        // starts with an empty catalogue, whose bytes are kept to compare with the backup.
        TemporaryProgramFolder source(6, 3);
        TemporaryProgramFolder target(0);
        QTemporaryDir outside;
        const ProgramPaths targetPaths = ProgramPaths::forFolder(target.path());
        const QByteArray emptyCatalogue = readFile(targetPaths.SeriesDllPath);

        CatalogueExport::Options out;
        out.format = CatalogueExport::Format(format);
        out.pictures = out.synopses = true;
        const QString file = outside.filePath(format == int(CatalogueExport::Format::Csv) ? "c.csv" : "c.json");
        // exportTo returns the number of series written. Pictures and synopses are asked for so
        // that the large columns make the round trip as well.
        QCOMPARE(CatalogueService(source.path()).exportTo(file, out), 6);

        CatalogueImport::Options in;
        in.format = CatalogueImport::Format(format);
        CatalogueService service(target.path());
        // The service object is kept because lastBackup() names the backup made by this very
        // import.
        const CatalogueImport::Report report = service.importFile(file, in);
        QVERIFY(report.written);
        QCOMPARE(report.added, 6);

        const QStringList rows = sealedRows(targetPaths.SeriesDllPath);
        // Equal quoted rows mean that every PK, type and byte survived export and import.
        QCOMPARE(rows, sealedRows(ProgramPaths::forFolder(source.path()).SeriesDllPath));
        QVERIFY(rows.filter("X'424D").size() == 3); // the three pictures, as the BMP bytes they are
        // The catalogue it replaced is the backup that the service names.
        QCOMPARE(readFile(QDir(backups::folder(targetPaths)).filePath(service.lastBackup() + "/series.dll")), emptyCatalogue);
    }

    void replacingASeriesKeepsWhatTheFileLacks()
    {
        // Three series. The CSV below names only PK and nome_serie, so only the name of the series
        // with PK 1 may change.
        TemporaryProgramFolder folder(3, 3);
        QTemporaryDir outside;
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        const QByteArray before = readFile(paths.SeriesDllPath);
        const QStringList rowsBefore = sealedRows(paths.SeriesDllPath);

        CatalogueImport::Options options;
        // Asks the import to replace the stored series that has the file's PK.
        options.replaceExisting = true;
        CatalogueService service(folder.path());
        const CatalogueImport::Report report =
            service.importFile(write(outside.filePath("r.csv"), "PK,nome_serie\r\n1,Outro nome\r\n"), options);
        QVERIFY(report.written);

        const QStringList rows = sealedRows(paths.SeriesDllPath);
        QCOMPARE(rows.size(), 3);
        // rows[0] is PK 1. Its second '|' field, the name, must now quote the new text.
        QVERIFY(rows[0].contains("'Outro nome'"));
        // Only the name changed: the picture, the synopsis and every other column are as they were.
        QCOMPARE(QString(rows[0]).replace("'Outro nome'", "NAME"),
                 QString(rowsBefore[0]).replace(rowsBefore[0].section('|', 1, 1), "NAME"));
        // Rows two and three were not in the file and must stay byte for byte as they were.
        QCOMPARE(rows.mid(1), rowsBefore.mid(1));
        // The whole catalogue from before the import is the backup this service made.
        QCOMPARE(readFile(QDir(backups::folder(paths)).filePath(service.lastBackup() + "/series.dll")), before);
    }

    void refusesAndChangesNothing_data()
    {
        // Each row pairs a situation prepared by refusesAndChangesNothing with the message name
        // the thrown UserError must use. An empty name marks the classifica rows: they are refused
        // inside the import report rather than by an exception, so no name is checked.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("named"); // a row of the message tables the refusal uses
        QTest::newRow("export over the sealed catalogue") << "export onto series.dll" << "ExportTargetProtected";
        QTest::newRow("export through a link to it") << "export onto a link" << "ExportTargetProtected";
        QTest::newRow("export beside the user's own 1.bmp") << "export beside 1.bmp" << "ExportFilesExist";
        QTest::newRow("export onto a FIFO") << "export onto a fifo" << "TargetIsDevice";
        QTest::newRow("export onto a character device") << "export onto /dev/null" << "TargetIsDevice";
        QTest::newRow("satisfaction 150") << "classifica 150" << "";
        QTest::newRow("satisfaction 23") << "classifica 23" << "";
        QTest::newRow("a program folder that does not exist") << "no folder" << "ProgramFolderNotFound";
        QTest::newRow("a folder without a catalogue") << "no catalogue" << "NoCatalogueInFolder";
        QTest::newRow("import of a FIFO (no writer ever comes)") << "import a fifo" << "FileNotOpened";
        QTest::newRow("import while the program runs") << "running" << "CatalogueInUse";
        QTest::newRow("import over an unfinished run's work") << "leftover" << "UnfinishedRunLeft";
        QTest::newRow("restore of random bytes") << "restore random" << "BackupUnusable";
        QTest::newRow("restore of half a file") << "restore half" << "BackupUnusable";
        QTest::newRow("restore of the wrong kind") << "restore forgen as series" << "BackupUnusable";
        QTest::newRow("restore of a backup that does not exist") << "restore unknown" << "BackupUnknown";
    }

    void refusesAndChangesNothing()
    {
        QFETCH(QString, situation);
        QFETCH(QString, named);
        // A fresh folder for every row, so that no situation sees what another one changed.
        TemporaryProgramFolder folder(3, 1);
        QTemporaryDir outside;
        QString programFolder = folder.path();
        const ProgramPaths paths = ProgramPaths::forFolder(programFolder);
        // A file of the user's in the export folder. An export that writes pictures beside out.csv
        // must refuse rather than overwrite it.
        const QString userPicture = write(outside.filePath("1.bmp"), "mine");

        // One good backup to restore from, made by hand as a normal end would keep it.
        const QString backup = backups::keep(paths, backups::setAside(paths), QDateTime::currentDateTime());
        const QString kept = QDir(backups::folder(paths)).filePath(backup);
        // The restore situations then spoil that backup's series.dll: they fill it with one
        // repeated byte, cut it to half its size, or replace it with the plain forgen catalogue.
        if (situation == "restore random")
            write(kept + "/series.dll", QByteArray(4096, '\x5a'));
        else if (situation == "restore half")
            write(kept + "/series.dll", readFile(kept + "/series.dll").left(int(QFileInfo(kept + "/series.dll").size() / 2)));
        else if (situation == "restore forgen as series")
            write(kept + "/series.dll", unsealedBytes(paths.ForgenDllPath, ForgenPassPhrase));
        // These two point the service at a missing path or at a folder without a catalogue. paths
        // still names the real folder, so its files can be checked afterwards.
        if (situation == "no folder")
            programFolder = outside.filePath("no/such/folder");
        if (situation == "no catalogue")
            programFolder = outside.path();
        // A series.mdb under @ stands for what a killed run left behind. The import must notice it
        // and refuse.
        if (situation == "leftover" && QDir().mkpath(paths.WorkFolder))
            write(QDir(folder.path()).filePath("@/series.mdb"), "work of a run that was killed");
        // These bytes and this backup count, taken after setup, are what every refusal must leave
        // unchanged.
        const QByteArray series = readFile(paths.SeriesDllPath);
        const QByteArray forgen = readFile(paths.ForgenDllPath);
        const qsizetype backupsBefore = backups::list(paths).size();

        CatalogueService service(programFolder);
        // The lock is taken after the service is built and held until the function returns, so
        // only the import meets it.
        std::optional<platform::FolderLock> running;
        if (situation == "running")
            running.emplace(folder.path());
        QStringList usedNames;
        bool refused = false;
        // Every situation runs inside one try. A UserError counts as a refusal and supplies the
        // message names it used.
        try {
            CatalogueExport::Options exportOptions;
            exportOptions.pictures = true;
            if (situation == "export onto series.dll") {
                service.exportTo(paths.SeriesDllPath, exportOptions);
            } else if (situation == "export onto a link") {
                // A link under a harmless name. The service must see through it to series.dll.
                QVERIFY(QFile::link(paths.SeriesDllPath, outside.filePath("catalogue.csv")));
                service.exportTo(outside.filePath("catalogue.csv"), exportOptions);
            } else if (situation == "export onto a fifo") {
                QCOMPARE(::mkfifo(QFile::encodeName(outside.filePath("fifo")).constData(), 0600), 0);
                // overwrite is set so that the refusal comes from the target being a device, not
                // from the target already existing.
                exportOptions.overwrite = true;
                service.exportTo(outside.filePath("fifo"), exportOptions);
            } else if (situation == "export onto /dev/null") {
                exportOptions.overwrite = true;
                service.exportTo("/dev/null", exportOptions);
            } else if (situation == "export beside 1.bmp" || situation == "no folder" || situation == "no catalogue") {
                // Pictures are on, so this export would put picture files such as 1.bmp beside
                // out.csv.
                service.exportTo(outside.filePath("out.csv"), exportOptions);
            } else if (situation.startsWith("classifica")) {
                // The number after 'classifica' becomes the value of one new series. The row must
                // end up alone in report.refused with nothing written.
                const QByteArray value = situation.section(' ', 1).toLatin1();
                const CatalogueImport::Report report =
                    service.importFile(write(outside.filePath("s.csv"), "nome_serie,classifica\r\nNova," + value + "\r\n"), {});
                refused = !report.written && report.refused.size() == 1;
            } else if (situation == "import a fifo") {
                QCOMPARE(::mkfifo(QFile::encodeName(outside.filePath("fifo")).constData(), 0600), 0);
                // No writer ever opens the fifo, so the import has to give up on it rather than
                // wait for one.
                service.importFile(outside.filePath("fifo"), {});
            } else if (situation == "running" || situation == "leftover") {
                service.importFile(write(outside.filePath("s.csv"), "nome_serie\r\nNova\r\n"), {});
            } else if (situation.startsWith("restore")) {
                // A name shaped like a backup's that no kept backup has.
                service.restore(situation == "restore unknown" ? "2000-01-01_00-00-00" : backup);
            }
        } catch (const UserError &error) {
            refused = true;
            usedNames = error.text().names();
        }
        QVERIFY2(refused, qPrintable(situation));
        // Only thrown refusals carry names to check.
        if (!named.isEmpty())
            QVERIFY2(usedNames.contains(named), qPrintable(usedNames.join(", ")));
        // Whatever the situation, both catalogues, the user's picture and the backup count must be
        // as before.
        QCOMPARE(readFile(paths.SeriesDllPath), series);
        QCOMPARE(readFile(paths.ForgenDllPath), forgen);
        QCOMPARE(readFile(userPicture), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(outside.filePath("out.csv")));
        // Neither the fifo nor /dev/null may have been replaced by a regular file.
        QVERIFY(!QFileInfo(outside.filePath("fifo")).isFile());
        QVERIFY(!QFileInfo("/dev/null").isFile());
        QCOMPARE(backups::list(paths).size(), backupsBefore);
    }
};

QTEST_MAIN(CatalogueServiceTest)
#include "tst_catalogueservice.moc"
