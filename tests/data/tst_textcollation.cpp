// The catalogue's name order: case and accents ignored, equal folded texts ordered by their bytes.
// ASCII runs take a short way; these cases cross from it into the folding walk and back.

#include "data/TextCollation.h"

#include <QTest>

#include <sqlite3.h>

class TestTextCollation : public QObject
{
    Q_OBJECT

private slots:
    void ordersAsAReaderExpects_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // Only the sign of the comparison is checked, so -1, 0 and 1 stand for before, equal and
        // after.
        QTest::addColumn<int>("order"); // -1, 0 or 1
        QTest::newRow("case ignored") << "abc" << "ABD" << -1;
        // Folded equal, so the bytes decide: 'A' (0x41) comes before 'a' (0x61).
        QTest::newRow("same letters, bytes decide") << "AB" << "ab" << -1;
        QTest::newRow("a text and itself") << "Ação" << "Ação" << 0;
        QTest::newRow("a prefix first") << "Lost" << "lost in space" << -1;
        QTest::newRow("the empty text first") << "" << "a" << -1;
        QTest::newRow("an accent from the first letter") << "águia" << "Bruno" << -1;
        QTest::newRow("an accent against a plain letter") << "Élan" << "Zebra" << -1;
        // Folded both are "aguia"; the bytes then decide, and 'A' is below the first byte of the
        // UTF-8 'á'.
        QTest::newRow("accents folded, bytes decide") << "Aguia" << "águia" << -1;
        // Folded "acao" against "accao": the third letters a and c decide.
        QTest::newRow("an accent after an ASCII run") << "Ação" << "Acção" << -1;
        QTest::newRow("a folded prefix after the run") << "Café" << "cafes" << -1;
        // With ß taken as ss the texts fold equal, and the byte 's' is below the first byte of ß.
        QTest::newRow("ß as ss") << "strasse" << "straße" << -1;
        // "straßf" compares as "strassf", and its f comes after the e of "strasse".
        QTest::newRow("ß against a letter after ss") << "straßf" << "strasse" << 1;
        QTest::newRow("a long run, case ignored") << "The Walking Dead" << "the walking deaf" << -1;
        QTest::newRow("a long run, folded equal") << "THE WALKING DEAD" << "the walking dead" << -1;
        // Folded equal, so the first differing byte decides: that of 'ó' against the plain 'o'.
        QTest::newRow("runs and accents in turn") << "Memórias Esquecidas de Ção" << "Memorias Esquecidas de Cao" << 1;
        QTest::newRow("a difference after an accent") << "Memórias Esquecidas" << "Memorias Esquecidaz" << -1;
        QTest::newRow("ß then a run") << "Straße der Sehnsucht" << "strasse der sehnsuchu" << -1;
        QTest::newRow("ASCII against a letter beyond Latin") << "Z" << "Ωmega" << -1;
    }

    void ordersAsAReaderExpects()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, order);
        const QByteArray a = left.toUtf8();
        const QByteArray b = right.toUtf8();
        const auto sign = [](int value) { return (value > 0) - (value < 0); };
        // Both directions must give opposite signs, so an order that is not symmetric fails even
        // when one side is right.
        QCOMPARE(sign(compareCatalogueText(a.constData(), int(a.size()), b.constData(), int(b.size()))), order);
        QCOMPARE(sign(compareCatalogueText(b.constData(), int(b.size()), a.constData(), int(a.size()))), -order);
    }

    // The search's folded texts are handed to the engine where they were written; two of them in
    // one expression (and a LIKE beside them) each keep their own.
    void foldedTextsInOneExpressionKeepTheirOwnValues()
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        // The folding function is installed on a plain SQLite connection, with no Qt layer in
        // between.
        QVERIFY(installCatalogueFolding(db));
        sqlite3_stmt *statement = nullptr;
        const char *query = "SELECT catalogue_fold('Águia') < catalogue_fold('Zebra'), catalogue_fold('Ação') = catalogue_fold('ACCAO'), "
                            "catalogue_fold('Straße') || '|' || catalogue_fold('Œuvre') || '|' || ifnull(catalogue_fold(NULL), 'null'), "
                            "catalogue_fold('Memórias') LIKE '%' || catalogue_fold('MEMO') || '%'";
        QCOMPARE(sqlite3_prepare_v2(db, query, -1, &statement, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(statement, 0), 1);
        QCOMPARE(sqlite3_column_int(statement, 1), 1);
        // Column 2 joins three folded texts; a NULL argument yields NULL, which ifnull turns into
        // "null".
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 2))), QStringLiteral("strase|oeuvre|null"));
        QCOMPARE(sqlite3_column_int(statement, 3), 1);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
};

// No application object is created; the tests need none.
QTEST_APPLESS_MAIN(TestTextCollation)
#include "tst_textcollation.moc"
