#include "data/CatalogueExport.h"
#include "data/CatalogueImport.h"
#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"
#include "lang/LanguageDispatcher.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// Import into real catalogue files: the round trip through an export, the values refused with
// their reasons, all or nothing, and hostile files.
class ImportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    int m_catalogues = 0;

    struct Catalogue
    {
        DatabaseConnection *series;
        DatabaseConnection *forgen;
    };

    Catalogue newCatalogue()
    {
        const QString name = QString::number(++m_catalogues);
        DatabaseConnection::createFile(m_folder.filePath(name + "s.mdb"), CatalogueSchema::seriesStatements());
        DatabaseConnection::createFile(m_folder.filePath(name + "f.mdb"), CatalogueSchema::forgenStatements());
        Catalogue catalogue{new DatabaseConnection("s" + name, this), new DatabaseConnection("f" + name, this)};
        catalogue.series->open(m_folder.filePath(name + "s.mdb"));
        catalogue.forgen->open(m_folder.filePath(name + "f.mdb"));
        return catalogue;
    }

    QByteArray exported(const Catalogue &catalogue, CatalogueExport::Format format)
    {
        CatalogueExport::Options options;
        options.format = format;
        const QString target = m_folder.filePath("out" + QString::number(++m_catalogues));
        CatalogueExport::write(catalogue.series->database(), catalogue.forgen->database(), target, options);
        QFile file(target);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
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
        options.skipBadRows = skip;
        return CatalogueImport::import(catalogue.series->database(), catalogue.forgen->database(), data, options);
    }

    static QByteArray header()
    {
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
        QVERIFY(insert.exec("insert into serie (nome_serie, nome_original, genero, ano, duracao, iFormato, editor, temporadas, "
                            "episodios, classifica, iGenero) values ('Acção, \"A\"', '', 'Acção,Drama', 1999, 45, 1, ' RTP', "
                            "2, 24, 255, 3)"));
        QVERIFY(insert.exec("insert into serie (nome_serie, editor) values ('" + QString(255, 'x') + "', 'Nörd\r\nTV')"));
        QVERIFY(insert.exec("insert into serie (nome_serie, nome_original) values ('Duas\nlinhas', NULL)"));
        const auto kind = CatalogueExport::Format(format);
        const QByteArray first = exported(source, kind);

        const Catalogue target = newCatalogue();
        CatalogueImport::Options options;
        options.format = kind == CatalogueExport::Format::Csv ? CatalogueImport::Format::Csv : CatalogueImport::Format::Json;
        const CatalogueImport::Report report =
            CatalogueImport::import(target.series->database(), target.forgen->database(), first, options);
        QVERIFY2(report.refused.isEmpty(), qPrintable(refused(report).join('\n')));
        QCOMPARE(report.added, 3);
        QCOMPARE(exported(target, kind), first);
    }

    void parsesRfc4180_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::newRow("quotes, commas, line breaks")
            << QString("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"x\r\ny\",,\"\"\r\n")
            << QList<QStringList>{{"a", "b,c", "say \"hi\""}, {"x\r\ny", QString(), ""}};
        QTest::newRow("no line end at the end") << QString("a,b") << QList<QStringList>{{"a", "b"}};
        QTest::newRow("LF line ends") << QString("a\nb\n") << QList<QStringList>{{"a"}, {"b"}};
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
        QTest::newRow("256-character name") << "," + QByteArray(256, 'n') + ",,,,,,,,,,," << QString("nome_serie holds 256");
        QTest::newRow("year not a number") << QByteArray(",A,,,abc,,,,,,,,") << QString("'abc' is not a whole number for ano");
        QTest::newRow("satisfaction above 255") << QByteArray(",A,,,,,,,,,,256,") << QString("256 is out of range for classifica");
        QTest::newRow("satisfaction below 0") << QByteArray(",A,,,,,,,,,,-1,") << QString("-1 is out of range for classifica");
        QTest::newRow("unknown format number") << QByteArray(",A,,,,,99,,,,,,") << QString("the format '99' is unknown");
        QTest::newRow("format name of another number") << QByteArray(",A,,,,,1,VHS,,,,,") << QString("the format 'VHS' is not format 1");
        QTest::newRow("unknown genre") << QByteArray(",A,,Telenovela,,,,,,,,,") << QString("the genre 'Telenovela' is unknown");
        QTest::newRow("no name") << QByteArray(",,,,,,,,,,,,") << QString("the series has no name");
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
        QVERIFY2(refused(report)[0].startsWith("row 2: " + reason), qPrintable(refused(report)[0]));
        QCOMPARE(count(catalogue), 0);
        // Skipping bad rows adds the good one.
        QVERIFY(import(catalogue, header() + ",Boa,,,,,,,,,,,\r\n" + row + "\r\n", true).written);
        QCOMPARE(count(catalogue), 1);
    }

    void mapsGenresOfEveryLanguage()
    {
        const Catalogue catalogue = newCatalogue();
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
        QCOMPARE(count(catalogue), 1);

        // Asked to, a series whose number exists comes in as a new one; the old one stays.
        CatalogueImport::Options renumber;
        renumber.renumberExisting = true;
        QVERIFY(CatalogueImport::import(catalogue.series->database(), catalogue.forgen->database(),
                                        "PK,nome_serie\r\n7,Terceira\r\n", renumber).written);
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
        CatalogueImport::Options json;
        json.format = CatalogueImport::Format::Json;
        const CatalogueImport::Report report = CatalogueImport::import(
            catalogue.series->database(), catalogue.forgen->database(),
            R"([{"nome_serie": "A", "editor": {"nome": "RTP"}}, {"nome_serie": ["B"]}])", json);
        QCOMPARE(refused(report), (QStringList{"row 1: editor is neither a text nor a whole number",
                                              "row 2: nome_serie is neither a text nor a whole number"}));
        QCOMPARE(count(catalogue), 0);
    }

    void refusesHostileFilesWhole_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("Latin-1, not UTF-8") << QByteArray("nome_serie\r\nAc\xE7\xE3o\r\n") << QString("not UTF-8");
        QTest::newRow("missing name column") << QByteArray("editor\r\nRTP\r\n") << QString("nome_serie is missing");
        QTest::newRow("unknown column") << QByteArray("nome_serie,preco\r\nA,3\r\n") << QString("Unknown columns: preco");
        QTest::newRow("short line") << QByteArray("nome_serie,ano\r\nA\r\n") << QString("Line 2 has 1 fields");
        QTest::newRow("open quote") << QByteArray("nome_serie\r\n\"A\r\n") << QString("not closed");
        QTest::newRow("100 MB line") << "nome_serie\r\n" + QByteArray(100 * 1024 * 1024, 'x') << QString("more than 16 MB");
    }

    void refusesHostileFilesWhole()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        const Catalogue catalogue = newCatalogue();
        try {
            import(catalogue, data);
            QFAIL("accepted");
        } catch (const UserError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        QCOMPARE(count(catalogue), 0);
    }
};

QTEST_GUILESS_MAIN(ImportTest)
#include "tst_import.moc"
