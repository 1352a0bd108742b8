/*
 * Tests the catalogue's text folding and the quick filter query from
 * SeriesQueries::filteredSortedText against a real SQLite series file built from CatalogueSchema.
 * initTestCase creates the file once and inserts five series. It opens one Dataset that every test
 * then closes, points at a new query and reopens, so QtTest's declaration order matters and a test
 * that writes rows must remove them. Folding is checked both in C++ by foldCatalogueText and by
 * the catalogue_fold SQL function on the connection, and the two must agree. The filter cases show
 * a series is kept only when every typed word is found, after folding, within one of its name,
 * original name, producer or genre.
 */
#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "data/TextCollation.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using SeriesQueries::SortAttribute;

// The quick filter's query over a real catalogue file: which series a few typed words leave.
class QuickFilterTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Both objects have the test as QObject parent and live for the whole run.
    DatabaseConnection *m_connection = nullptr;
    Dataset *m_series = nullptr;

    // Reads nome_serie of each dataset row in the query's order.
    QStringList names() const
    {
        QStringList result;
        for (int row = 0; row < m_series->RecordCount(); ++row)
            result << m_series->valueAt(row, m_series->fieldIndex("nome_serie")).toString();
        return result;
    }

private slots:
    void initTestCase()
    {
        const QString path = m_folder.filePath("series.mdb");
        DatabaseConnection::createFile(path, CatalogueSchema::seriesStatements());
        m_connection = new DatabaseConnection("series", this);
        m_connection->open(path);
        // A null QVariant typed as QString binds SQL NULL, so O'Brien's row checks that null
        // fields neither drop a series nor match.
        const QVariant null(QMetaType::fromType<QString>());
        // "Acção" and "Ação" both fold to "acao", since accents drop and doubled letters count
        // once; so "acao" finds Acção Total by name and Bruno by producer.
        const QList<QVariantList> rows = {
            {"Acção Total", "Total Action", "RTP", "Acção, Drama"},
            {"Aguia Real", "Royal Eagle", "Warner", "Aventura"},
            {"Straße 50% off", "Street_Half", "ZDF", "Comédia"},
            {"O'Brien", null, null, null},
            {"Bruno", "Brown", "Ação Filmes", "Drama"},
        };
        for (const QVariantList &row : rows) {
            QSqlQuery insert(m_connection->database());
            insert.prepare("insert into serie (nome_serie, nome_original, editor, genero) values (?, ?, ?, ?)");
            for (const QVariant &value : row)
                insert.addBindValue(value);
            QVERIFY(insert.exec());
        }
        m_series = new Dataset("qrySeries", this);
        m_series->setConnection(m_connection);
        m_series->setLargeFields({"imagem", "texto"});
    }

    void foldsForSearching_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accents and case") << "Acção ÉTÉ" << "acao ete";
        QTest::newRow("sharp s, doubled letters once") << "Straße Anna" << "strase ana";
        // Only doubled letters are folded once; digits keep their count.
        QTest::newRow("doubled digits stay") << "1000" << "1000";
        QTest::newRow("ligature") << "Œuvre" << "oeuvre";
        QTest::newRow("plain") << "abc 123" << "abc 123";
    }

    void foldsForSearching()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(foldCatalogueText(text), folded);
        QSqlQuery query(m_connection->database());
        query.prepare("select catalogue_fold(?)");
        query.addBindValue(text);
        QVERIFY(query.exec() && query.next());
        QCOMPARE(query.value(0).toString(), folded);
    }

    void leavesTheSeriesThatHoldEveryWord_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("expected");
        // Expected lists follow insertion order, which the ascending Number sort gives for these
        // rows.
        const QStringList all = {"Acção Total", "Aguia Real", "Straße 50% off", "O'Brien", "Bruno"};
        QTest::newRow("no accents typed") << "acao" << QStringList{"Acção Total", "Bruno"};
        QTest::newRow("accents and capitals typed") << "AÇÃO" << QStringList{"Acção Total", "Bruno"};
        QTest::newRow("part of a word") << "ção" << QStringList{"Acção Total", "Bruno"};
        QTest::newRow("sharp s as ss") << "strasse" << QStringList{"Straße 50% off"};
        QTest::newRow("original name") << "eagle" << QStringList{"Aguia Real"};
        QTest::newRow("producer") << "WARNER" << QStringList{"Aguia Real"};
        QTest::newRow("genre") << "aventura" << QStringList{"Aguia Real"};
        QTest::newRow("two words, one series") << "drama bruno" << QStringList{"Bruno"};
        // Runs of blanks only separate words: "total" is in the name and "drama" in the genre.
        QTest::newRow("two words in two fields") << "  total   drama " << QStringList{"Acção Total"};
        QTest::newRow("a word no series holds") << "qwx" << QStringList{};
        QTest::newRow("one word of two missing") << "bruno qwx" << QStringList{};
        // % and _ are LIKE wildcards but match literally here; a wildcard _ would have kept every
        // series.
        QTest::newRow("percent is a letter") << "50%" << QStringList{"Straße 50% off"};
        QTest::newRow("underscore is a letter") << "_" << QStringList{"Straße 50% off"};
        QTest::newRow("quote") << "o'b" << QStringList{"O'Brien"};
        QTest::newRow("backslash") << "\\" << QStringList{};
        // "Acção Total" followed by "Total Action" would contain "totaltotal", so each field is
        // searched on its own.
        QTest::newRow("no word across two fields") << "totaltotal" << QStringList{};
        QTest::newRow("nothing typed") << "" << all;
        QTest::newRow("blanks only") << "   " << all;
    }

    void leavesTheSeriesThatHoldEveryWord()
    {
        QFETCH(QString, words);
        QFETCH(QStringList, expected);
        m_series->Close();
        m_series->setSQL(SeriesQueries::filteredSortedText(SortAttribute::Number, true, words));
        m_series->Open();
        QCOMPARE(names(), expected);
        // The filter never changes this count: it is the whole table's, five rows.
        QCOMPARE(m_series->tableRowCount(), 5);
    }

    // The table's count that a filtered window shows ("4 of 5") follows every write, by the
    // dataset, by its connection or by another one, while a keystroke's re-read reuses it.
    void theTableCountFollowsEveryWrite()
    {
        m_series->Close();
        m_series->setSQL(SeriesQueries::filteredSortedText(SortAttribute::Number, true, "bruno"));
        m_series->Open();
        QCOMPARE(m_series->tableRowCount(), 5);
        m_series->Refresh();
        QCOMPARE(m_series->tableRowCount(), 5);

        m_series->Append();
        m_series->FieldByName("nome_serie").setValue("Nova");
        m_series->Post();
        QCOMPARE(m_series->tableRowCount(), 6);

        // A delete run straight on the dataset's connection, not through the dataset, is still
        // counted.
        QSqlQuery(m_connection->database()).exec("delete from serie where nome_serie = 'Nova'");
        QCOMPARE(m_series->tableRowCount(), 5);

        DatabaseConnection other("other");
        other.open(m_connection->path());
        QVERIFY(QSqlQuery(other.database()).exec("insert into serie (nome_serie) values ('Outra')"));
        m_series->Refresh(); // the next keystroke
        QCOMPARE(m_series->tableRowCount(), 6);
        QVERIFY(QSqlQuery(other.database()).exec("delete from serie where nome_serie = 'Outra'"));
        // No Refresh comes between this delete on the other connection and the check.
        QCOMPARE(m_series->tableRowCount(), 5);
    }

    void keepsTheOrder()
    {
        m_series->Close();
        // Descending by name over the series holding "a": O'Brien has none, and Bruno is kept
        // through its producer and genre.
        m_series->setSQL(SeriesQueries::filteredSortedText(SortAttribute::SeriesName, false, "a"));
        m_series->Open();
        QCOMPARE(names(), QStringList({"Straße 50% off", "Bruno", "Aguia Real", "Acção Total"}));
    }
};

QTEST_GUILESS_MAIN(QuickFilterTest)
#include "tst_quickfilter.moc"
