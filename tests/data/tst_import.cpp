/*
 * Tests importing CSV and JSON files into real catalogue files, each made fresh by newCatalogue as
 * a series file and a forgen file on connections of their own. Round trips go out through
 * CatalogueExport and back in, compared column by column as SQLite type and hex bytes, so that
 * NULL, empty text and numbers stay distinct. A bad row comes back in the Report as a refusal,
 * which refused() words in English, while a fault in the file as a whole throws UserError. Nearly
 * every test also counts the series afterwards, because an import writes either all of its rows or
 * none of them unless skipBadRows is set.
 */
#include "data/CatalogueExport.h"
#include "data/CatalogueImport.h"
#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"
#include "lang/LanguageDispatcher.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// Import into real catalogue files: the round trip through an export with its pictures and
// synopses, a replaced series keeping what the file lacks, the values refused with their
// reasons (the window's own bounds included), all or nothing, and hostile files.
class ImportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // One counter numbers the catalogues, the export folders and the beside folders, so every
    // file, folder and connection name in the temporary folder is distinct within a run.
    int m_catalogues = 0;

    struct Catalogue
    {
        // Both are created with the test object as parent, and no code here deletes them.
        DatabaseConnection *series;
        DatabaseConnection *forgen;
    };

    Catalogue newCatalogue()
    {
        // The same number names both files and both connections ("1s.mdb" on connection "s1", for
        // example), so each catalogue gets connection names of its own.
        const QString name = QString::number(++m_catalogues);
        DatabaseConnection::createFile(m_folder.filePath(name + "s.mdb"), CatalogueSchema::seriesStatements());
        DatabaseConnection::createFile(m_folder.filePath(name + "f.mdb"), CatalogueSchema::forgenStatements());
        Catalogue catalogue{new DatabaseConnection("s" + name, this), new DatabaseConnection("f" + name, this)};
        catalogue.series->open(m_folder.filePath(name + "s.mdb"));
        catalogue.forgen->open(m_folder.filePath(name + "f.mdb"));
        return catalogue;
    }

    // The file written, in a folder of its own with the pictures and synopses beside it.
    QString exportFile(const Catalogue &catalogue, CatalogueExport::Format format, bool withFiles = false)
    {
        CatalogueExport::Options options;
        options.format = format;
        options.pictures = options.synopses = withFiles;
        // Turns an RTF synopsis into plain text by removing braces and control words: "{\rtf1
        // Sinopse}" loses "{", "\rtf1 " and "}" and becomes "Sinopse".
        options.synopsisText = [](const QByteArray &rtf) { return QString::fromUtf8(rtf).remove(QRegularExpression("[{}]|\\\\[a-z0-9]+ ?")); };
        // Each export gets a folder of its own, so the pictures and synopses written beside one
        // export never mix with another's.
        const QString folder = m_folder.filePath("out" + QString::number(++m_catalogues));
        QDir().mkpath(folder);
        const QString target = folder + "/catalogue";
        CatalogueExport::write(catalogue.series->database(), catalogue.forgen->database(), target, options);
        return target;
    }

    QByteArray exported(const Catalogue &catalogue, CatalogueExport::Format format)
    {
        // The open is not checked, so a missing file reads as empty bytes and the comparison that
        // follows fails instead.
        QFile file(exportFile(catalogue, format));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    // Every column of every series as stored: its SQLite type and its bytes.
    static QStringList stored(const Catalogue &catalogue)
    {
        QSqlQuery query(catalogue.series->database());
        query.exec("select * from serie order by PK");
        const QSqlRecord columns = query.record();
        QStringList typed;
        for (int i = 0; i < columns.count(); ++i)
            typed << QString("typeof(%1) || ':' || hex(%1)").arg(columns.fieldName(i));
        QStringList rows;
        QSqlQuery values(catalogue.series->database());
        // The columns of one row are joined with spaces into a single string, so each row compares
        // as one value.
        values.exec("select " + typed.join(" || ' ' || ") + " from serie order by PK");
        while (values.next())
            rows << values.value(0).toString();
        return rows;
    }

    // A stored value by PK and column, NULL as a null QVariant.
    static QVariant value(const Catalogue &catalogue, int key, const QString &column)
    {
        QSqlQuery query(catalogue.series->database());
        query.exec(QString("select %1 from serie where PK = %2").arg(column).arg(key));
        // A missing row also gives a null QVariant, the same as a stored NULL.
        return query.next() ? query.value(0) : QVariant();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The byte count written must equal the size, so a short write fails the test.
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // A BMP file of width x height pixels, 24 bits each, as a paint program writes it.
    static QByteArray bitmap(int width, int height)
    {
        // Each pixel row is padded to a multiple of 4 bytes: a width of 3 needs 9 bytes, and (9 +
        // 3) / 4 * 4 gives 12.
        const int rowBytes = (width * 3 + 3) / 4 * 4;
        // 54 bytes of headers (the 14-byte file header and the 40-byte info header), then the
        // pixels, every byte 0x7f.
        QByteArray bytes(54 + rowBytes * height, '\x7f');
        auto *data = reinterpret_cast<uchar *>(bytes.data());
        data[0] = 'B';
        data[1] = 'M';
        // The total file size goes at offset 2, a reserved zero at 6, the pixel offset 54 at 10
        // and the info header size 40 at 14.
        qToLittleEndian<quint32>(quint32(bytes.size()), data + 2);
        qToLittleEndian<quint32>(0, data + 6);
        qToLittleEndian<quint32>(54, data + 10);
        qToLittleEndian<quint32>(40, data + 14);
        qToLittleEndian<qint32>(width, data + 18);
        qToLittleEndian<qint32>(height, data + 22);
        // One colour plane and 24 bits per pixel.
        qToLittleEndian<quint16>(1, data + 26);
        qToLittleEndian<quint16>(24, data + 28);
        // Compression, image size, resolutions and colour counts are all zero, as a plain
        // uncompressed 24-bit file has them.
        std::fill(data + 30, data + 54, uchar(0));
        return bytes;
    }

    static int count(const Catalogue &catalogue)
    {
        QSqlQuery query(catalogue.series->database());
        query.exec("select count(*) from serie");
        query.next();
        return query.value(0).toInt();
    }

    // The refused rows as the command line words them.
    static QStringList refused(const CatalogueImport::Report &report)
    {
        QStringList texts;
        for (const CatalogueImport::Refusal &refusal : report.refused)
            texts << refusal.text(LanguageDispatcher::English);
        return texts;
    }

    static CatalogueImport::Report import(const Catalogue &catalogue, const QByteArray &data, bool skip = false)
    {
        CatalogueImport::Options options;
        // With skipBadRows the good rows are written and the bad ones only reported; without it, a
        // single bad row stops the whole import.
        options.skipBadRows = skip;
        return CatalogueImport::import(catalogue.series->database(), catalogue.forgen->database(), data, options);
    }

    static CatalogueImport::Report importJson(const Catalogue &catalogue, const QByteArray &data)
    {
        CatalogueImport::Options options;
        // Only the format is set; import() leaves it at its default, which its CSV data relies on.
        options.format = CatalogueImport::Format::Json;
        return CatalogueImport::import(catalogue.series->database(), catalogue.forgen->database(), data, options);
    }

    static QByteArray header()
    {
        // Thirteen columns, so a full row of that header has twelve commas, as in the rows of
        // refusesValuesWithTheirReason and acceptsWhatTheEditorsHold.
        return "PK,nome_serie,nome_original,genero,ano,duracao,iFormato,formato,editor,temporadas,episodios,classifica,iGenero\r\n";
    }

private slots:
    void roundTripGivesTheSameCatalogue_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << int(CatalogueExport::Format::Csv);
        QTest::newRow("json") << int(CatalogueExport::Format::Json);
    }

    void roundTripGivesTheSameCatalogue()
    {
        QFETCH(int, format);
        const Catalogue source = newCatalogue();
        QSqlQuery insert(source.series->database());
        insert.prepare("insert into serie (nome_serie, nome_original, genero, ano, duracao, iFormato, editor, temporadas, "
                       "episodios, classifica, imagem, texto, iGenero) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Null QVariants with a declared type bind as SQL NULL in the text and picture columns.
        const QVariant null(QMetaType::fromType<QString>());
        const QVariant noPicture(QMetaType::fromType<QByteArray>());
        const QList<QVariantList> rows = {
            // Every column, a picture and a rich synopsis.
            {"Acção, \"A\"", "", "Acção,Drama", 1999, 45, 1, " RTP", 2, 24, 100, bitmap(3, 2),
             "{\\rtf1\\ansi{\\b Linha} um\\par Linha \\u231?dois\\par}", 3},
            // NULL wherever it may be.
            {QString(255, 'x'), null, null, null, null, null, null, null, null, null, noPicture, null, null},
            // Empty texts, an empty synopsis, the lowest bounds, a picture alone; texts that a
            // spreadsheet would run as formulas, and one that begins with an apostrophe.
            {"=1+2", "'Allo 'Allo!", "", -999, -32768, 2, "@RTP", 0, 0, 5, bitmap(1, 1), "", 0},
            // A plain-text synopsis with letters beyond Latin-1 (and a tab and line breaks), the
            // highest bounds.
            {"Zé", "-Ζ", null, 9999, 32767, null, "", 32767, 32767, 85, noPicture, "+Texto simples\n\tÇé €\r\n", null},
        };
        // The one prepared insert is reused: the values are bound in column order, then executed,
        // once per row.
        for (const QVariantList &row : rows) {
            for (const QVariant &value : row)
                insert.addBindValue(value);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        const auto kind = CatalogueExport::Format(format);
        // Without the files beside it, and then with them: the pictures and synopses come back.
        for (const bool withFiles : {false, true}) {
            const QString file = exportFile(source, kind, withFiles);
            const Catalogue target = newCatalogue();
            CatalogueImport::Options options;
            // Each export format is read back by the import format of the same kind.
            options.format = kind == CatalogueExport::Format::Csv ? CatalogueImport::Format::Csv : CatalogueImport::Format::Json;
            // The import looks for pictures and synopses in the folder that holds the exported
            // file.
            options.besideFolder = QFileInfo(file).path();
            QFile read(file);
            QVERIFY(read.open(QIODevice::ReadOnly));
            const CatalogueImport::Report report =
                CatalogueImport::import(target.series->database(), target.forgen->database(), read.readAll(), options);
            QVERIFY2(report.refused.isEmpty(), qPrintable(refused(report).join('\n')));
            QCOMPARE(report.added, int(rows.size()));
            if (withFiles) {
                // With the files beside it, every column of every series must come back with the
                // same type and the same bytes.
                QCOMPARE(stored(target), stored(source));
            } else {
                // Without them only a second export can be compared; it is split on CRLF so that a
                // failure shows the line that differs.
                QCOMPARE(QString::fromUtf8(exported(target, kind)).split("\r\n"), QString::fromUtf8(exported(source, kind)).split("\r\n"));
                // Without the files beside it, the picture and synopsis come in as NULL.
                QVERIFY(value(target, 1, "imagem").isNull());
                QVERIFY(value(target, 1, "texto").isNull());
            }
        }
    }

    void replacingKeepsWhatTheFileLacks_data()
    {
        // The file (series 7 of the catalogue, with a picture beside it or not) and the columns
        // it changes, with their new values.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("pictureBeside");
        QTest::addColumn<QVariantMap>("changed");
        QTest::newRow("a name alone") << QByteArray("PK,nome_serie\r\n7,Nova\r\n") << false
                                      << QVariantMap{{"nome_serie", "Nova"}};
        QTest::newRow("a NULL given clears its column")
            << QByteArray("PK,nome_serie,editor,ano\r\n7,Nova,,2001\r\n") << false
            << QVariantMap{{"nome_serie", "Nova"}, {"editor", QVariant()}, {"ano", 2001}};
        QTest::newRow("the synopsis's plain text, without its .rtf")
            << QByteArray("PK,nome_serie,sinopse\r\n7,Nova,Só texto\r\n") << false
            << QVariantMap{{"nome_serie", "Nova"}, {"texto", "Só texto"}};
        QTest::newRow("a picture beside the file") << QByteArray("PK,nome_serie\r\n7,Nova\r\n") << true
                                                   << QVariantMap{{"nome_serie", "Nova"}, {"imagem", bitmap(2, 2)}};
    }

    void replacingKeepsWhatTheFileLacks()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, pictureBeside);
        QFETCH(QVariantMap, changed);
        const Catalogue catalogue = newCatalogue();
        QSqlQuery insert(catalogue.series->database());
        // Series 7 starts with values in columns the file leaves out: a 1x1 picture, an RTF
        // synopsis, a rating and the other texts.
        insert.prepare("insert into serie (PK, nome_serie, nome_original, ano, editor, classifica, imagem, texto) "
                       "values (7, 'Velha', 'Old', 1990, 'RTP', 50, ?, '{\\rtf1 Sinopse}')");
        insert.addBindValue(bitmap(1, 1));
        QVERIFY(insert.exec());
        QSqlQuery before(catalogue.series->database());
        QVERIFY(before.exec("select * from serie") && before.next());
        // A record of every column as it was, compared afterwards with what the import left.
        const QSqlRecord old = before.record();
        const QString beside = m_folder.filePath("beside" + QString::number(++m_catalogues));
        QDir().mkpath(beside);
        // The beside picture is named by the series number, 7.bmp.
        if (pictureBeside)
            writeFile(beside + "/7.bmp", bitmap(2, 2));

        CatalogueImport::Options replace;
        // Without replaceExisting the import would refuse row 7 because the series exists already.
        replace.replaceExisting = true;
        replace.besideFolder = beside;
        const CatalogueImport::Report report =
            CatalogueImport::import(catalogue.series->database(), catalogue.forgen->database(), file, replace);
        QVERIFY2(report.written, qPrintable(refused(report).join('\n')));
        QCOMPARE(count(catalogue), 1);
        for (int i = 0; i < old.count(); ++i) {
            const QString column = old.fieldName(i);
            const QVariant now = value(catalogue, 7, column);
            // A changed column must match the expected value in being NULL and, when not NULL, in
            // its text; 2001 compares as "2001" whether stored as a number or as text.
            if (changed.contains(column)) {
                QCOMPARE(now.isNull(), changed[column].isNull());
                if (!now.isNull())
                    QCOMPARE(now.toString(), changed[column].toString());
            } else {
                // A column the file does not touch must keep exactly its old value, type included.
                QCOMPARE(now, old.value(i));
            }
        }
    }

    void renumberedSeriesTakeTheirFilesAlong()
    {
        // The files beside are named by the file's number, not by the one the series gets.
        const Catalogue catalogue = newCatalogue();
        // Series 1 must exist first for the renumbered import to find its number taken.
        QVERIFY(import(catalogue, "PK,nome_serie\r\n1,Velha\r\n").written);
        const QString beside = m_folder.filePath("beside" + QString::number(++m_catalogues));
        QDir().mkpath(beside);
        writeFile(beside + "/1.bmp", bitmap(2, 1));
        writeFile(beside + "/1.rtf", "{\\rtf1 Nova}");
        CatalogueImport::Options renumber;
        // With renumberExisting, row 1 of the file comes in as a new series; the assertions below
        // show it becomes series 2.
        renumber.renumberExisting = true;
        renumber.besideFolder = beside;
        QVERIFY(CatalogueImport::import(catalogue.series->database(), catalogue.forgen->database(),
                                        "PK,nome_serie\r\n1,Nova\r\n", renumber).written);
        // The old series 1 gains neither the picture nor the synopsis, although both files are
        // named 1.
        QVERIFY(value(catalogue, 1, "imagem").isNull());
        QVERIFY(value(catalogue, 1, "texto").isNull());
        QCOMPARE(value(catalogue, 2, "imagem").toByteArray(), bitmap(2, 1));
        QCOMPARE(value(catalogue, 2, "texto").toString(), QString("{\\rtf1 Nova}"));
    }

    void acceptsWhatTheEditorsHold()
    {
        // The bounds of the window's boxes, and NULL where the column allows it.
        const Catalogue catalogue = newCatalogue();
        // Row A takes every lowest bound (year -999, duration and seasons -32768, episodes 0,
        // rating 5), row B every highest (9999, 32767, rating 100), and row C leaves every column
        // but the name empty, so NULL.
        const CatalogueImport::Report report = import(catalogue, header() + ",A,,,-999,-32768,,,,-32768,0,5,\r\n"
                                                                            ",B,,,9999,32767,,,,32767,32767,100,\r\n"
                                                                            ",C,,,,,,,,,,,\r\n");
        QVERIFY2(report.written, qPrintable(refused(report).join('\n')));
        QCOMPARE(count(catalogue), 3);
    }

    void refusesBadPicturesAndSynopses_data()
    {
        // A file beside the imported one, named for its series 1, and why the row is refused.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents"); // null: a folder of that name
        QTest::addColumn<QString>("reason");
        // The reasons the import gives, quoted in full after "row 1: ".
        const QString notBitmap = "1.bmp is not a BMP picture";
        const QString notSynopsis = "1.rtf is neither an RTF document nor text";
        // The file starts with another picture format's signature, not with "BM".
        QTest::newRow("PNG under a BMP name") << "1.bmp" << "\x89PNG\r\n\x1a\n" + QByteArray(100, '\0') << notBitmap;
        // "BM" is there but the header behind it is all zeros.
        QTest::newRow("BM and zeros") << "1.bmp" << "BM" + QByteArray(100, '\0') << notBitmap;
        // The header is valid, but the file is one byte shorter than the size it declares.
        QTest::newRow("pixels cut short") << "1.bmp" << bitmap(4, 4).chopped(1) << notBitmap;
        QTest::newRow("empty picture") << "1.bmp" << QByteArray("") << notBitmap;
        // A null QByteArray makes refusesBadPicturesAndSynopses create a folder where the file
        // would be.
        QTest::newRow("a folder") << "1.bmp" << QByteArray() << QString("1.bmp cannot be read: it is a folder");
        QTest::newRow("binary synopsis") << "1.rtf" << QByteArray("abc\0def", 7) << notSynopsis;
        QTest::newRow("RTF cut short") << "1.rtf" << QByteArray("{\\rtf1 {\\b a} b") << notSynopsis;
        // These bytes are not valid UTF-8, so the file is neither RTF nor text.
        QTest::newRow("Latin-1 text") << "1.rtf" << QByteArray("Ac\xE7\xE3o") << notSynopsis;
        // One byte over 4 MiB.
        QTest::newRow("over 4 MB") << "1.rtf" << QByteArray(4 * 1024 * 1024 + 1, 'a') << QString("1.rtf is larger than 4 MB");
        QByteArray paragraphs = "{\\rtf1 ";
        // 100000 \par marks split the text into 100001 paragraphs, one over the limit.
        for (int i = 0; i < 100'000; ++i)
            paragraphs += "\\par ";
        QTest::newRow("100001 paragraphs") << "1.rtf" << paragraphs + "}" << QString("1.rtf has more than 100000 paragraphs");
    }

    void refusesBadPicturesAndSynopses()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        const QString beside = m_folder.filePath("beside" + QString::number(++m_catalogues));
        QDir().mkpath(beside);
        if (contents.isNull())
            QDir().mkpath(beside + "/" + name);
        else
            writeFile(beside + "/" + name, contents);
        const Catalogue catalogue = newCatalogue();
        CatalogueImport::Options options;
        options.besideFolder = beside;
        const CatalogueImport::Report report = CatalogueImport::import(
            catalogue.series->database(), catalogue.forgen->database(), "PK,nome_serie\r\n1,A\r\n2,B\r\n", options);
        QCOMPARE(refused(report), QStringList{"row 1: " + reason});
        QCOMPARE(count(catalogue), 0);
    }

    void parsesRfc4180_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::newRow("quotes, commas, line breaks")
            << QString("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"x\r\ny\",,\"\"\r\n")
            << QList<QStringList>{{"a", "b,c", "say \"hi\""}, {"x\r\ny", QString(), ""}};
        QTest::newRow("no line end at the end") << QString("a,b") << QList<QStringList>{{"a", "b"}};
        // A bare LF ends a record just as CRLF does.
        QTest::newRow("LF line ends") << QString("a\nb\n") << QList<QStringList>{{"a"}, {"b"}};
        // A zero-width no-break space that begins a field is a character, not a byte order mark.
        QTest::newRow("U+FEFF beginning fields") << QChar(0xFEFF) + QString("a,\"") + QChar(0xFEFF) + "\""
                                                 << QList<QStringList>{{QChar(0xFEFF) + QString("a"), QString(QChar(0xFEFF))}};
    }

    void parsesRfc4180()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, records);
        const QList<QStringList> parsed = CatalogueImport::parseCsv(text);
        QCOMPARE(parsed, records);
        // An empty field is NULL, a quoted empty one an empty text.
        for (qsizetype r = 0; r < records.size(); ++r) {
            for (qsizetype f = 0; f < records[r].size(); ++f)
                QCOMPARE(parsed[r][f].isNull(), records[r][f].isNull());
        }
    }

    void refusesValuesWithTheirReason_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("reason");
        // 256 characters, one more than the name column holds; the reason quotes the length.
        QTest::newRow("256-character name") << "," + QByteArray(256, 'n') + ",,,,,,,,,,," << QString("nome_serie holds 256");
        QTest::newRow("year not a number") << QByteArray(",A,,,abc,,,,,,,,") << QString("'abc' is not a whole number for ano");
        // Values outside 0 to 255 fail the column's own range, so the reason gives no window
        // bounds.
        QTest::newRow("satisfaction above 255") << QByteArray(",A,,,,,,,,,,256,") << QString("256 is out of range for classifica");
        QTest::newRow("satisfaction below 0") << QByteArray(",A,,,,,,,,,,-1,") << QString("-1 is out of range for classifica");
        // What the window's own boxes cannot hold: the satisfaction box 5 to 100 in steps of 5,
        // the year box four characters, the others the column's range.
        QTest::newRow("satisfaction 150") << QByteArray(",A,,,,,,,,,,150,") << QString("150 is out of range for classifica (5 to 100)");
        QTest::newRow("satisfaction 0") << QByteArray(",A,,,,,,,,,,0,") << QString("0 is out of range for classifica (5 to 100)");
        // 23 lies within 5 to 100 but is not a step of 5, so it gets a reason of its own.
        QTest::newRow("satisfaction 23")
            << QByteArray(",A,,,,,,,,,,23,") << QString("23 is not a value of classifica (5 to 100 in steps of 5)");
        QTest::newRow("year of five digits") << QByteArray(",A,,,10000,,,,,,,,") << QString("10000 is out of range for ano (-999 to 9999)");
        QTest::newRow("year -1000") << QByteArray(",A,,,-1000,,,,,,,,") << QString("-1000 is out of range for ano (-999 to 9999)");
        QTest::newRow("seasons 32768")
            << QByteArray(",A,,,,,,,,32768,,,") << QString("32768 is out of range for temporadas (-32768 to 32767)");
        QTest::newRow("episodes -32769")
            << QByteArray(",A,,,,,,,,,-32769,,") << QString("-32769 is out of range for episodios (-32768 to 32767)");
        QTest::newRow("duration 40000")
            << QByteArray(",A,,,,40000,,,,,,,") << QString("40000 is out of range for duracao (-32768 to 32767)");
        // 99 is not the number of any format in the forgen file.
        QTest::newRow("unknown format number") << QByteArray(",A,,,,,99,,,,,,") << QString("the format '99' is unknown");
        // The format number and the format name are both given and disagree.
        QTest::newRow("format name of another number") << QByteArray(",A,,,,,1,VHS,,,,,") << QString("the format 'VHS' is not format 1");
        QTest::newRow("unknown genre") << QByteArray(",A,,Telenovela,,,,,,,,,") << QString("the genre 'Telenovela' is unknown");
        QTest::newRow("no name") << QByteArray(",,,,,,,,,,,,") << QString("the series has no name");
        // 51 characters, one more than the producer column holds.
        QTest::newRow("producer over 50") << ",A,,,,,,," + QByteArray(51, 'p') + ",,,," << QString("editor holds 51");
    }

    void refusesValuesWithTheirReason()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, reason);
        const Catalogue catalogue = newCatalogue();
        // A good row first: with a bad one beside it, nothing is added.
        const CatalogueImport::Report report = import(catalogue, header() + ",Boa,,,,,,,,,,,\r\n" + row + "\r\n");
        QVERIFY(!report.written);
        QCOMPARE(report.refused.size(), 1);
        // The reason is checked as a prefix, so a fuller message may follow it.
        QVERIFY2(refused(report)[0].startsWith("row 2: " + reason), qPrintable(refused(report)[0]));
        QCOMPARE(count(catalogue), 0);
        // Skipping bad rows adds the good one.
        QVERIFY(import(catalogue, header() + ",Boa,,,,,,,,,,,\r\n" + row + "\r\n", true).written);
        QCOMPARE(count(catalogue), 1);
    }

    void mapsGenresOfEveryLanguage()
    {
        const Catalogue catalogue = newCatalogue();
        // A quoted field of English and German names with a space after the first comma; each name
        // is stored in the Portuguese vocabulary, joined without spaces.
        const CatalogueImport::Report report = import(catalogue, "nome_serie,genero\r\nA,\"Action, Komödie,Drama\"\r\n");
        QVERIFY2(report.written, qPrintable(refused(report).join('\n')));
        QSqlQuery query(catalogue.series->database());
        query.exec("select genero from serie");
        query.next();
        QCOMPARE(query.value(0).toString(), QString("Acção,Comédia,Drama"));
    }

    void keepsExistingSeriesUnlessAsked()
    {
        const Catalogue catalogue = newCatalogue();
        QVERIFY(import(catalogue, "PK,nome_serie\r\n7,Primeira\r\n").written);
        const CatalogueImport::Report again = import(catalogue, "PK,nome_serie\r\n7,Segunda\r\n");
        QVERIFY(!again.written);
        // The second import refuses the row, and the first series keeps its name.
        QCOMPARE(refused(again), QStringList{"row 1: series 7 exists already"});
        // Worded in the user's language for the window.
        QCOMPARE(again.refused[0].text(2), QString("Zeile 1: Serie 7 gibt es schon"));
        CatalogueImport::Options replace;
        replace.replaceExisting = true;
        QVERIFY(CatalogueImport::import(catalogue.series->database(), catalogue.forgen->database(),
                                        "PK,nome_serie\r\n7,Segunda\r\n", replace).written);
        QSqlQuery query(catalogue.series->database());
        query.exec("select nome_serie from serie where PK = 7");
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QString("Segunda"));
        // Replacing overwrites series 7 in place, so there is still only one series.
        QCOMPARE(count(catalogue), 1);

        // Asked to, a series whose number exists comes in as a new one; the old one stays.
        CatalogueImport::Options renumber;
        renumber.renumberExisting = true;
        QVERIFY(CatalogueImport::import(catalogue.series->database(), catalogue.forgen->database(),
                                        "PK,nome_serie\r\n7,Terceira\r\n", renumber).written);
        // A renumbered import adds a series rather than replacing, so there are now two.
        QCOMPARE(count(catalogue), 2);
        query.exec("select nome_serie from serie where PK = 7");
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QString("Segunda"));

        // One number twice in a file would make the second row replace the first.
        const CatalogueImport::Report twice = import(catalogue, "PK,nome_serie\r\n80,A\r\n80,B\r\n");
        QCOMPARE(refused(twice), QStringList{"row 2: series 80 appears twice in the file"});
        QCOMPARE(count(catalogue), 2);
    }

    void refusesJsonValuesThatAreNotTextOrNumbers()
    {
        const Catalogue catalogue = newCatalogue();
        // An object and an array where a text or number should be: each row gets its own refusal
        // and nothing is written.
        const CatalogueImport::Report report = importJson(catalogue, R"([{"nome_serie": "A", "editor": {"nome": "RTP"}}, {"nome_serie": ["B"]}])");
        QCOMPARE(refused(report), (QStringList{"row 1: editor is neither a text nor a whole number",
                                              "row 2: nome_serie is neither a text nor a whole number"}));
        QCOMPARE(count(catalogue), 0);
    }

    void refusesHostileFilesWhole_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("Latin-1, not UTF-8") << false << QByteArray("nome_serie\r\nAc\xE7\xE3o\r\n") << QString("not UTF-8");
        QTest::newRow("missing name column") << false << QByteArray("editor\r\nRTP\r\n") << QString("nome_serie is missing");
        QTest::newRow("unknown column") << false << QByteArray("nome_serie,preco\r\nA,3\r\n") << QString("Unknown columns: preco");
        QTest::newRow("short line") << false << QByteArray("nome_serie,ano\r\nA\r\n") << QString("Line 2 has 1 fields");
        QTest::newRow("open quote") << false << QByteArray("nome_serie\r\n\"A\r\n") << QString("not closed");
        // 100 MiB with no line end passes the 16 MB limit on a single line, and the whole file is
        // refused.
        QTest::newRow("100 MB line") << false << "nome_serie\r\n" + QByteArray(100 * 1024 * 1024, 'x') << QString("more than 16 MB");
        // The first line is the header, with or without rows after it.
        const QString notHeader = "The first line is not a header of column names";
        // A first line of values is taken for a header, and the message quotes it with an example
        // of real column names.
        QTest::newRow("a row without a header") << false << QByteArray("7,A,,,1999\r\n") << notHeader + " (such as PK, nome_serie): 7,A,,,1999";
        QTest::newRow("a name without a header") << false << QByteArray("Acção") << notHeader;
        QTest::newRow("unknown column, no rows") << false << QByteArray("nome_serie,preco\r\n") << QString("Unknown columns: preco");
        QTest::newRow("no name column, no rows") << false << QByteArray("editor\r\n") << QString("nome_serie is missing");
        QTest::newRow("a column twice") << false << QByteArray("nome_serie,ano,nome_serie\r\nA,1,B\r\n") << QString("The column nome_serie appears twice");
        // Found after good rows, which were written already: nothing is left of them.
        QTest::newRow("short line after good rows") << false << QByteArray("nome_serie,ano\r\nA,1\r\nB,2\r\nC\r\n") << QString("Line 4 has 1 fields");
        // The file ends in the middle of a multibyte UTF-8 character.
        QTest::newRow("a character cut off at the end") << false << QByteArray("nome_serie\r\nAc\xC3") << QString("not UTF-8");
        QTest::newRow("an encoded surrogate") << false << QByteArray("nome_serie\r\nA\xED\xA0\x80x\r\n") << QString("not UTF-8");
        // JSON read one entry at a time: its faults are found as the reader comes to them.
        const QString notJson = "The file is not a JSON array of series (the fault is on line ";
        QTest::newRow("an object, not an array") << true << QByteArray("{\"nome_serie\": \"A\"}") << notJson + "1)";
        QTest::newRow("array not closed") << true << QByteArray("[{\"nome_serie\": \"A\"}") << notJson + "1)";
        QTest::newRow("a comma after the last entry") << true << QByteArray("[{\"nome_serie\": \"A\"},]") << notJson + "1)";
        QTest::newRow("text after the array") << true << QByteArray("[{\"nome_serie\": \"A\"}] x") << notJson + "1)";
        QTest::newRow("a line break inside a text") << true << QByteArray("[{\"nome_serie\": \"A\nB\"}]") << notJson + "1)";
        QTest::newRow("an unknown escape") << true << QByteArray("[{\"nome_serie\": \"A\\x\"}]") << notJson + "1)";
        QTest::newRow("an escape of three digits") << true << QByteArray("[{\"nome_serie\": \"A\\u004\"}]") << notJson + "1)";
        QTest::newRow("a leading zero") << true << QByteArray("[{\"nome_serie\": \"A\", \"ano\": 01}]") << notJson + "1)";
        // Found after a good entry, which was written already: nothing is left of it.
        QTest::newRow("a fault on line 3") << true << QByteArray("[\n{\"nome_serie\": \"A\"},\n{\"nome_serie\": tru}\n]") << notJson + "3)";
        QTest::newRow("cut off after a good entry") << true << QByteArray("[{\"nome_serie\": \"A\"}, {\"nome_") << notJson + "1)";
        // The array is well formed, but an entry that is not an object is refused by its position.
        QTest::newRow("an entry that is a number") << true << QByteArray("[{\"nome_serie\": \"A\"}, 1]") << QString("Entry 2 of the file is not an object");
        QTest::newRow("unknown column in a later entry") << true
            << QByteArray("[{\"nome_serie\": \"A\"}, {\"nome_serie\": \"B\", \"preco\": 3}]") << QString("Unknown columns: preco");
        QTest::newRow("a name twice") << true << QByteArray("[{\"nome_serie\": \"A\", \"nome_serie\": \"B\"}]") << QString("The column nome_serie appears twice");
        QTest::newRow("no name column") << true << QByteArray("[{\"editor\": \"RTP\"}]") << QString("nome_serie is missing");
    }

    void refusesHostileFilesWhole()
    {
        QFETCH(bool, json);
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        const Catalogue catalogue = newCatalogue();
        try {
            // The report is discarded, because either call is expected to throw before returning
            // one.
            json ? importJson(catalogue, data) : import(catalogue, data);
            QFAIL("accepted");
        } catch (const UserError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        // Whatever the fault and wherever it lies, no series is left behind.
        QCOMPARE(count(catalogue), 0);
    }

    void aHeaderAloneAddsNothing()
    {
        const Catalogue catalogue = newCatalogue();
        const CatalogueImport::Report report = import(catalogue, header());
        // A header with no rows still counts as written, with zero rows and nothing added.
        QVERIFY(report.written);
        QCOMPARE(report.rows, 0);
        QCOMPARE(count(catalogue), 0);
    }

    void refusesCharactersNoTextHolds_data()
    {
        // A file of one series and why it is refused: text columns hold no control characters
        // (the synopsis's plain text may hold tabs and line breaks), and a JSON text holds no
        // half of a UTF-16 pair escaped without its other half, which has no character to store.
        QTest::addColumn<bool>("json");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        const QString half = "nome_serie holds %1, half of a character without its other half";
        // The explicit length 17 keeps the NUL and the bytes after it in the QByteArray.
        QTest::newRow("csv NUL in a name") << false << QByteArray("nome_serie\r\nA\0B\r\n", 17) << "nome_serie holds the control character U+0000";
        // Qt's QString::fromUtf8(QByteArray) ends at the first NUL: the quoted field must not.
        QTest::newRow("csv NUL in a quoted name") << false << QByteArray("nome_serie\r\n\"A\0B\"\r\n", 19) << "nome_serie holds the control character U+0000";
        // A line break is allowed inside a quoted CSV field but not in a name.
        QTest::newRow("csv line break in a name") << false << QByteArray("nome_serie\r\n\"A\nB\"\r\n") << "nome_serie holds the control character U+000A";
        QTest::newRow("csv tab in the producer") << false << QByteArray("nome_serie,editor\r\nA,R\tTP\r\n") << "editor holds the control character U+0009";
        QTest::newRow("csv escape in the genres") << false << QByteArray("nome_serie,genero\r\nA,\x1B[31m\r\n") << "genero holds the control character U+001B";
        QTest::newRow("csv DEL in the original name") << false << QByteArray("nome_serie,nome_original\r\nA,B\x7F\r\n") << "nome_original holds the control character U+007F";
        // A C1 control character, encoded as two bytes of UTF-8.
        QTest::newRow("csv C1 control in a name") << false << QByteArray("nome_serie\r\nA\xC2\x85\r\n") << "nome_serie holds the control character U+0085";
        // The synopsis text accepts its tab and CRLF, so the refusal is for the bell alone.
        QTest::newRow("csv bell in the synopsis text") << false << QByteArray("nome_serie,sinopse\r\nA,\"x\ty\r\n\az\"\r\n") << "sinopse holds the control character U+0007";
        QTest::newRow("json NUL in a name") << true << QByteArray("[{\"nome_serie\": \"A\\u0000B\"}]") << "nome_serie holds the control character U+0000";
        QTest::newRow("json line break in a name") << true << QByteArray("[{\"nome_serie\": \"A\\nB\"}]") << "nome_serie holds the control character U+000A";
        // A high half followed by a plain letter; the reason quotes the escape as written.
        QTest::newRow("json lone high half") << true << QByteArray("[{\"nome_serie\": \"J\\ud800x\"}]") << half.arg("\\ud800");
        QTest::newRow("json high half at the end") << true << QByteArray("[{\"nome_serie\": \"J\\uD800\"}]") << half.arg("\\uD800");
        QTest::newRow("json lone low half") << true << QByteArray("[{\"nome_serie\": \"\\udc00J\"}]") << half.arg("\\udc00");
        // An escaped letter after a high half does not complete the pair.
        QTest::newRow("json high half before a letter") << true << QByteArray("[{\"nome_serie\": \"\\ud800\\u0041\"}]") << half.arg("\\ud800");
        // Of two high halves the first has no partner; the second pairs with the low half that
        // follows it.
        QTest::newRow("json two high halves") << true << QByteArray("[{\"nome_serie\": \"\\ud83d\\ud83d\\ude00\"}]") << half.arg("\\ud83d");
        QTest::newRow("json half in the synopsis text") << true << QByteArray("[{\"nome_serie\": \"A\", \"sinopse\": \"\\udfff\"}]")
                                                       << "sinopse holds \\udfff, half of a character without its other half";
    }

    void refusesCharactersNoTextHolds()
    {
        QFETCH(bool, json);
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        const Catalogue catalogue = newCatalogue();
        const CatalogueImport::Report report = json ? importJson(catalogue, data) : import(catalogue, data);
        QCOMPARE(refused(report), QStringList{"row 1: " + reason});
        QVERIFY(!report.written);
        QCOMPARE(count(catalogue), 0);
    }

    void storesEscapedTextsAsWritten()
    {
        // Escapes of JSON, a pair of halves among them, become the characters they stand for;
        // the synopsis's plain text keeps its tabs and line breaks.
        const Catalogue catalogue = newCatalogue();
        // One name holding an escaped pair of halves, an escaped ç, and escaped quote, backslash
        // and slash; an empty original name; and a synopsis with tab, CR and LF escapes.
        const CatalogueImport::Report report = importJson(
            catalogue, "[{\"PK\": 1, \"nome_serie\": \"J\\ud83d\\ude00x\\u00e7\\\"\\\\\\/\", \"nome_original\": \"\", "
            "\"sinopse\": \"a\\tb\\r\\nc\\n\"}]");
        QVERIFY2(report.written, qPrintable(refused(report).join('\n')));
        // Compared as UTF-8 bytes: the pair of halves becomes a single four-byte character,
        // followed by x, the two-byte ç, and the plain quote, backslash and slash.
        QCOMPARE(value(catalogue, 1, "nome_serie").toString().toUtf8(), QByteArray("J\xF0\x9F\x98\x80x\xC3\xA7\"\\/"));
        QCOMPARE(value(catalogue, 1, "nome_original").toString(), QString(""));
        // An empty JSON text is stored as empty text, not as NULL.
        QVERIFY(!value(catalogue, 1, "nome_original").isNull());
        QCOMPARE(value(catalogue, 1, "texto").toString(), QString("a\tb\r\nc\n"));
    }

    void storesWhatTextCellsMean_data()
    {
        // The export's mark for spreadsheets comes off a CSV text cell, one apostrophe of it;
        // numbers and JSON texts keep what they hold, and every text every character.
        QTest::addColumn<bool>("json");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        // The leading apostrophe the export adds before a formula comes off.
        QTest::newRow("a formula") << false << QByteArray("nome_serie\r\n'=1+2\r\n") << "nome_serie" << "=1+2";
        // Only one apostrophe comes off: "''Allo" is stored as "'Allo".
        QTest::newRow("an apostrophe kept") << false << QByteArray("nome_serie\r\n''Allo\r\n") << "nome_serie" << "'Allo";
        // The apostrophe comes off a quoted field too, and the comma inside it stays.
        QTest::newRow("quoted") << false << QByteArray("nome_serie,editor\r\nA,\"'-x, y\"\r\n") << "editor" << "-x, y";
        // The synopsis's plain text goes into the texto column and loses its apostrophe as well.
        QTest::newRow("the synopsis text") << false << QByteArray("nome_serie,sinopse\r\nA,'@b\r\n") << "texto" << "@b";
        // A minus sign in a number column is a sign, not a formula mark.
        QTest::newRow("a negative year") << false << QByteArray("nome_serie,ano\r\nA,-5\r\n") << "ano" << "-5";
        // JSON texts carry no export mark, so the apostrophe is kept.
        QTest::newRow("json keeps it") << true << QByteArray("[{\"nome_serie\": \"'=1\"}]") << "nome_serie" << "'=1";
        // A zero-width no-break space after an escape is a character, not a byte order mark.
        QTest::newRow("json U+FEFF after an escape") << true << QByteArray("[{\"nome_serie\": \"\\u0041\xEF\xBB\xBF\"}]") << "nome_serie" << "A" + QString(QChar(0xFEFF));
    }

    void storesWhatTextCellsMean()
    {
        QFETCH(bool, json);
        QFETCH(QByteArray, data);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        const Catalogue catalogue = newCatalogue();
        const CatalogueImport::Report report = json ? importJson(catalogue, data) : import(catalogue, data);
        QVERIFY2(report.written, qPrintable(refused(report).join('\n')));
        // As bytes: Qt takes a U+FEFF that begins a text for a byte order mark.
        QCOMPARE(value(catalogue, 1, "hex(" + column + ")").toByteArray(), stored.toUtf8().toHex().toUpper());
    }
};

QTEST_GUILESS_MAIN(ImportTest)
#include "tst_import.moc"
