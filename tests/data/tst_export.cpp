/*
 * Tests the catalogue export against real catalogue files created in a temporary folder: the CSV
 * field rules, a full CSV and JSON export, picture and synopsis files written beside the target,
 * refusal to replace existing files, and refusal to touch the program folder. initTestCase builds
 * the two databases and three rows that every later test reads, so the tests depend on that shared
 * state. The helpers `exported` and `refusal` both call `CatalogueExport::write` on the two
 * connections. `exported` reads the result back, and `refusal` turns a thrown UserError into its
 * message.
 */
#include "data/CatalogueExport.h"
#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"
#include "lang/LanguageTables.h"
#include "platform/HardLink.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Export of a real catalogue file: every column, NULL kept apart from an empty text, the texts
// that CSV must quote, the pictures and synopses beside the file; no file replaced unasked,
// none of the program folder's ever.
class ExportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Created and opened in initTestCase with this object as parent, so they live for the whole
    // run.
    DatabaseConnection *m_series = nullptr;
    DatabaseConnection *m_forgen = nullptr;
    // 254 ASCII letters plus one accented letter: 255 characters, but 256 bytes in UTF-8, so the
    // row checks that nothing cuts the name by bytes.
    const QString m_longName = QString(254, QLatin1Char('x')) + QStringLiteral("é");

    // Returns the written file decoded as UTF-8, or an empty string when the export created no
    // file; exceptions from `write` are not caught here and fail the test.
    QString exported(const QString &name, const CatalogueExport::Options &options)
    {
        const QString target = m_folder.filePath(name);
        CatalogueExport::write(m_series->database(), m_forgen->database(), target, options);
        QFile file(target);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    // A missing or unreadable file yields an empty array, so a comparison with expected contents
    // fails rather than throws.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Creates parent folders first so callers can name files in folders that do not exist yet; a
    // failing QVERIFY here only leaves this helper, with the failure recorded.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // The English text of the UserError that `write` throws; empty when it throws none.
    QString refusal(const QString &target, const CatalogueExport::Options &options)
    {
        // Only UserError is turned into text; any other exception propagates and fails the test.
        try {
            CatalogueExport::write(m_series->database(), m_forgen->database(), target, options);
        } catch (const UserError &error) {
            return error.message();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // Installs the program's message table before any export, so refusal texts below can be
        // compared word for word.
        ProgramText::setTexts(&LanguageTables::programMessage);
        DatabaseConnection::createFile(m_folder.filePath("series.mdb"), CatalogueSchema::seriesStatements());
        DatabaseConnection::createFile(m_folder.filePath("forgen.mdb"), CatalogueSchema::forgenStatements());
        m_series = new DatabaseConnection("series", this);
        m_series->open(m_folder.filePath("series.mdb"));
        m_forgen = new DatabaseConnection("forgen", this);
        m_forgen->open(m_folder.filePath("forgen.mdb"));
        // Row 1 fills every column: an empty original name (not NULL), a name with a comma and
        // quotes, a publisher with a leading blank, three picture bytes and an RTF synopsis. The
        // CSV expectations below show these rows receive PK 1, 2 and 3.
        QSqlQuery insert(m_series->database());
        QVERIFY(insert.exec("insert into serie (nome_serie, nome_original, genero, ano, duracao, iFormato, editor, temporadas, "
                            "episodios, classifica, imagem, texto, iGenero) values ('Acção, \"A\"', '', 'Acção,Drama', 1999, "
                            "45, 1, ' RTP', 2, 24, 255, x'424D00', '{\\rtf1 Linha um\\par Linha dois}', 3)"));
        // Bound rather than spliced into SQL so the long accented name is stored exactly; this row
        // leaves every other column NULL.
        insert.prepare("insert into serie (nome_serie) values (?)");
        insert.addBindValue(m_longName);
        QVERIFY(insert.exec());
        // Row 3 puts a line feed in the name and CR LF in the publisher, which CSV must keep
        // inside quotes.
        QVERIFY(insert.exec("insert into serie (nome_serie, editor) values ('Duas\nlinhas', 'Nörd\r\nTV')"));
    }

    // Each row gives a value, whether it sits in a text cell, and the exact field text `csvField`
    // must return.
    void quotesWhatCsvMust_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("textCell");
        QTest::addColumn<QString>("field");
        // A NULL string gives an empty field while an empty string gives two quotes, which is how
        // the CSV keeps NULL apart from empty text.
        QTest::newRow("NULL") << QVariant(QMetaType::fromType<QString>()) << true << "";
        QTest::newRow("empty text") << QVariant(QString("")) << true << "\"\"";
        QTest::newRow("plain") << QVariant("Bruno") << true << "Bruno";
        QTest::newRow("number") << QVariant(1999) << false << "1999";
        QTest::newRow("comma") << QVariant("a,b") << true << "\"a,b\"";
        QTest::newRow("quote") << QVariant("say \"hi\"") << true << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << QVariant("a\nb") << true << "\"a\nb\"";
        QTest::newRow("carriage return") << QVariant("a\rb") << true << "\"a\rb\"";
        QTest::newRow("leading blank") << QVariant(" a") << true << "\" a\"";
        QTest::newRow("accents") << QVariant("Acção") << true << "Acção";
        // What a spreadsheet runs as a formula is marked as text in a text cell, and so is a
        // text that begins with the mark itself; numbers stay numbers.
        QTest::newRow("formula") << QVariant("=HYPERLINK(\"http://x\")") << true << "\"'=HYPERLINK(\"\"http://x\"\")\"";
        // An apostrophe alone is enough here: nothing in the text needs CSV quoting.
        QTest::newRow("plus") << QVariant("+351") << true << "'+351";
        QTest::newRow("minus") << QVariant("-5") << true << "'-5";
        QTest::newRow("at") << QVariant("@SUM(A1)") << true << "'@SUM(A1)";
        QTest::newRow("tab") << QVariant("\tx") << true << "'\tx";
        // A leading carriage return both triggers the mark and forces quoting, so the field gets
        // both.
        QTest::newRow("leading carriage return") << QVariant("\rx") << true << "\"'\rx\"";
        // A text already starting with the mark gets a second one, so a spreadsheet reading it
        // drops only the added one.
        QTest::newRow("apostrophe") << QVariant("'Allo 'Allo!") << true << "''Allo 'Allo!";
        // Only the first character decides; a minus further in leaves the text untouched.
        QTest::newRow("a minus inside") << QVariant("a-5") << true << "a-5";
        QTest::newRow("negative number") << QVariant(-999) << false << "-999";
        // In a number cell even a text that looks negative is left unmarked.
        QTest::newRow("minus in a number cell") << QVariant("-999") << false << "-999";
    }

    void quotesWhatCsvMust()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, textCell);
        QFETCH(QString, field);
        QCOMPARE(CatalogueExport::csvField(value, textCell), field);
    }

    // With the byte order mark the file starts with the three UTF-8 BOM bytes, which are stripped
    // before the text is compared.
    void writesEveryColumnAsCsv()
    {
        CatalogueExport::Options options;
        options.byteOrderMark = true;
        exported("catalogue.csv", options);
        QFile file(m_folder.filePath("catalogue.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QString text = QString::fromUtf8(bytes.mid(3));
        // The `formato` column, absent from the insert, shows DVD for row 1's iFormato 1; the
        // picture and synopsis columns are not among the CSV columns; NULL cells are empty, hence
        // twelve commas after row 2's name.
        const QStringList expected = {
            "PK,nome_serie,nome_original,genero,ano,duracao,iFormato,formato,editor,temporadas,episodios,classifica,iGenero",
            "1,\"Acção, \"\"A\"\"\",\"\",\"Acção,Drama\",1999,45,1,DVD,\" RTP\",2,24,255,3",
            "2," + m_longName + ",,,,,,,,,,,",
            "3,\"Duas\nlinhas\",,,,,,,\"Nörd\r\nTV\",,,,",
        };
        // Every record ends with CR LF, the last included; line breaks inside quoted fields stay
        // as stored.
        QCOMPARE(text, expected.join("\r\n") + "\r\n");
    }

    // JSON rows are objects keyed by column name; there the empty original name stays "" and a
    // NULL becomes JSON null.
    void writesJsonWithNulls()
    {
        CatalogueExport::Options options;
        options.format = CatalogueExport::Format::Json;
        const QJsonArray rows = QJsonDocument::fromJson(exported("catalogue.json", options).toUtf8()).array();
        QCOMPARE(rows.size(), 3);
        const QJsonObject first = rows[0].toObject();
        // The key count of a row must equal `columns(options)`, so no column is dropped or added
        // in JSON.
        QCOMPARE(first.keys().size(), CatalogueExport::columns(options).size());
        QCOMPARE(first["nome_serie"].toString(), QString("Acção, \"A\""));
        QCOMPARE(first["nome_original"].toString(), QString(""));
        QVERIFY(!first["nome_original"].isNull());
        QCOMPARE(first["classifica"].toInt(), 255);
        QCOMPARE(first["formato"].toString(), QString("DVD"));
        QVERIFY(rows[1].toObject()["nome_original"].isNull());
        QCOMPARE(rows[1].toObject()["nome_serie"].toString(), m_longName);
        QCOMPARE(rows[2].toObject()["editor"].toString(), QString("Nörd\r\nTV"));
    }

    void writesPicturesAndSynopsesBeside()
    {
        CatalogueExport::Options options;
        options.format = CatalogueExport::Format::Json;
        options.pictures = true;
        options.synopses = true;
        // The callback uppercases the RTF, so the `sinopse` value proves the export passed the
        // stored bytes through this function.
        options.synopsisText = [](const QByteArray &rtf) { return QString::fromLatin1(rtf).toUpper(); };
        const QJsonArray rows = QJsonDocument::fromJson(exported("with-files.json", options).toUtf8()).array();
        // Files beside the target are named after the row's PK; 1.bmp must hold exactly the three
        // picture bytes inserted.
        QFile picture(m_folder.filePath("1.bmp"));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QCOMPARE(picture.readAll(), QByteArray("BM\0", 3));
        QFile synopsis(m_folder.filePath("1.rtf"));
        QVERIFY(synopsis.open(QIODevice::ReadOnly));
        QCOMPARE(synopsis.readAll(), QByteArray("{\\rtf1 Linha um\\par Linha dois}"));
        QCOMPARE(rows[0].toObject()["sinopse"].toString(), QString("{\\RTF1 LINHA UM\\PAR LINHA DOIS}"));
        // Row 2 has no synopsis and no picture: its `sinopse` is null and no 2.bmp is written.
        QVERIFY(rows[1].toObject()["sinopse"].isNull());
        QVERIFY(!QFile::exists(m_folder.filePath("2.bmp")));
    }

    void replacesFilesOnlyWhenAsked()
    {
        // The user's own 1.bmp in the folder chosen.
        const QString folder = m_folder.filePath("existing");
        writeFile(folder + "/1.bmp", "mine");
        const QString target = folder + "/catalogue.csv";
        CatalogueExport::Options options;
        options.pictures = options.synopses = true;
        const QStringList files = {target, folder + "/1.bmp", folder + "/1.rtf"};
        // The list names the target first, then row 1's picture and synopsis; rows without these
        // add nothing.
        QCOMPARE(CatalogueExport::filesWritten(target, m_series->database(), options), files);
        QCOMPARE(CatalogueExport::existingFiles(target, m_series->database(), options), QStringList{folder + "/1.bmp"});

        // The check runs before anything is written: the message counts and names the clashing
        // files, and afterwards neither the target nor 1.rtf exists and the user's 1.bmp is
        // intact.
        QCOMPARE(refusal(target, options), "Files that the export would write exist already (1): " + folder
                                               + "/1.bmp.\rNothing was written: choose another folder or let the export replace them.");
        QCOMPARE(contents(folder + "/1.bmp"), QByteArray("mine"));
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(folder + "/1.rtf"));

        // Overwrite lets the same call replace the user's 1.bmp with the catalogue's picture.
        options.overwrite = true;
        QCOMPARE(refusal(target, options), QString());
        QCOMPARE(contents(folder + "/1.bmp"), QByteArray("BM\0", 3));
        // Written once, every file exists: the target is named first.
        options.overwrite = false;
        // After that write all three files exist, and the message lists them in the order
        // `filesWritten` gave, joined by commas.
        QVERIFY(refusal(target, options).startsWith("Files that the export would write exist already (3): " + files.join(", ") + "."));
        options.pictures = options.synopses = false;
        // Without pictures and synopses only the target itself is checked.
        QVERIFY(refusal(target, options).startsWith("Files that the export would write exist already (1): " + target + "."));
    }

    void neverWritesIntoTheProgramFolder_data()
    {
        // A target (relative to the test's folder), whether pictures go beside it, whether it
        // is refused. The program folder holds the sealed files, "@" and backups/; outside it
        // are links to its catalogue and a link to the folder itself.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<bool>("refused");
        // Each of these targets, or what it resolves to, lies in the program folder; only the last
        // row lies wholly outside.
        QTest::newRow("the sealed catalogue") << "program/series.dll" << false << true;
        QTest::newRow("a new file in the work folder") << "program/@/export.csv" << false << true;
        QTest::newRow("the plain catalogue in the work folder") << "program/@/series.mdb" << false << true;
        QTest::newRow("a new file among the backups") << "program/backups/export.csv" << false << true;
        QTest::newRow("a new file in the program folder") << "program/export.csv" << false << true;
        QTest::newRow("a symbolic link to the catalogue") << "outside/link.csv" << false << true;
        QTest::newRow("a hard link to the catalogue") << "outside/hard.csv" << false << true;
        QTest::newRow("a link to the folder") << "outside/folder/export.csv" << false << true;
        QTest::newRow("a way round by ..") << "outside/../program/export.csv" << false << true;
        QTest::newRow("a link to a new file inside") << "outside/dangling.csv" << false << true;
        // The target itself is outside, but the picture beside it, 1.bmp, is a link to the sealed
        // catalogue.
        QTest::newRow("a picture beside, linked to the catalogue") << "pictures/catalogue.csv" << true << true;
        QTest::newRow("a file outside") << "outside/export.csv" << false << false;
    }

    void neverWritesIntoTheProgramFolder()
    {
        QFETCH(QString, target);
        QFETCH(bool, pictures);
        QFETCH(bool, refused);
        const QDir root(m_folder.filePath("protected"));
        const QString program = root.filePath("program");
        // Data rows run this function once each; the fixture is built on the first run and shared
        // by the rest.
        if (!root.exists()) {
            writeFile(program + "/series.dll", "sealed");
            writeFile(program + "/@/series.mdb", "plain");
            writeFile(program + "/backups/series-1.dll", "backup");
            QDir().mkpath(root.filePath("outside"));
            QVERIFY(QFile::link(program + "/series.dll", root.filePath("outside/link.csv")));
            QVERIFY(platform::linkReplacing(program + "/series.dll", root.filePath("outside/hard.csv")));
            QVERIFY(QFile::link(program, root.filePath("outside/folder")));
            // A link to a file not yet created inside the program folder: following it would add
            // new.csv there.
            QVERIFY(QFile::link(program + "/new.csv", root.filePath("outside/dangling.csv")));
            QDir().mkpath(root.filePath("pictures"));
            QVERIFY(QFile::link(program + "/series.dll", root.filePath("pictures/1.bmp")));
        }
        const QString path = root.filePath(target);
        // The direct check is skipped for the picture row, whose clash comes from the file beside
        // the target, not the target.
        if (!pictures) {
            bool thrown = false;
            try {
                CatalogueExport::refuseProtectedTarget(path, program);
            } catch (const UserError &) {
                thrown = true;
            }
            QCOMPARE(thrown, refused);
        }
        // Asked to replace what exists, the export still leaves the program's files alone.
        CatalogueExport::Options options;
        options.pictures = pictures;
        // Overwrite is on so the protection is shown not to rest on the existing-file check.
        options.overwrite = true;
        options.programFolder = program;
        const QString message = refusal(path, options);
        // For the outside row no error is thrown, so `refusal` returns empty text and the phrase
        // is absent.
        QCOMPARE(message.contains("is or leads to a file of the program folder"), refused);
        QCOMPARE(contents(program + "/series.dll"), QByteArray("sealed"));
        QCOMPARE(contents(program + "/@/series.mdb"), QByteArray("plain"));
        // Comparing the folder listings catches any new file, such as one made through the
        // dangling link, besides checking the sealed contents.
        QCOMPARE(QDir(program).entryList(QDir::Files), QStringList{"series.dll"});
        QCOMPARE(QDir(program + "/@").entryList(QDir::Files), QStringList{"series.mdb"});
        QCOMPARE(QDir(program + "/backups").entryList(QDir::Files), QStringList{"series-1.dll"});
    }

    void aSpreadsheetReadsTheAccents()
    {
        // Skipped when no soffice executable is on the search path.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        // A series whose name a spreadsheet would run as a formula, a negative year beside it.
        QSqlQuery formula(m_series->database());
        QVERIFY(formula.exec("insert into serie (PK, nome_serie, ano) values (99, '=2+3', -5)"));
        CatalogueExport::Options options;
        options.byteOrderMark = true;
        exported("sheet.csv", options);
        // The extra row is removed right after export so the catalogue keeps its three rows.
        QVERIFY(formula.exec("delete from serie where PK = 99"));
        // LibreOffice reads the CSV as a spreadsheet and writes it out again as UTF-8 text.
        QTemporaryDir profile;
        QProcess lo;
        lo.start(soffice, {"--headless", "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                           "--infilter=CSV:44,34,76,1", "--convert-to", "ods", "--outdir", m_folder.filePath("sheet"),
                           m_folder.filePath("sheet.csv")});
        // Waits up to 240000 ms, four minutes, and fails the test if the conversion has not ended.
        QVERIFY(lo.waitForFinished(240000));
        lo.start(soffice, {"--headless", "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                           "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir",
                           m_folder.filePath("back"), m_folder.filePath("sheet/sheet.ods")});
        QVERIFY(lo.waitForFinished(240000));
        QFile back(m_folder.filePath("back/sheet.csv"));
        QVERIFY2(back.open(QIODevice::ReadOnly), "LibreOffice wrote no CSV");
        const QString text = QString::fromUtf8(back.readAll());
        // In LibreOffice's CSV the quotes in the name are doubled again, so the doubled form is
        // searched.
        QVERIFY2(text.contains(QString("Acção, \"\"A\"\"")), qPrintable(text.left(300)));
        QVERIFY(text.contains(QString("Nörd")));
        QVERIFY(text.contains(m_longName));
        // The name is shown as the text it is, not as the formula's result; the year is a number.
        QVERIFY2(text.contains(QString("99,\"'=2+3\",,,-5,")), qPrintable(text.right(300)));
    }
};

// Builds the test's main without a GUI application object.
QTEST_GUILESS_MAIN(ExportTest)
#include "tst_export.moc"
