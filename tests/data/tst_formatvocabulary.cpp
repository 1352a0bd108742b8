/*
 * Checks the table that turns a stored format name into the name shown in a window language,
 * numbered 1 to 6 as the rows use them (1 Portuguese, 2 German, 3 English, 6 Italian).
 */
#include "data/CatalogueSchema.h"
#include "data/FormatVocabulary.h"

#include <QTest>

// The built-in video formats as the window shows them in each language.
class FormatVocabularyTest : public QObject
{
    Q_OBJECT

private slots:
    // A new catalogue stores the Portuguese names, so those are the ones recognised first; every
    // language names all of them.
    void everyLanguageNamesTheStoredFormats()
    {
        // Language 1 must equal the default list element by element and in order, since QCOMPARE
        // on two QStringLists compares each position.
        QCOMPARE(FormatVocabulary::names(1), CatalogueSchema::defaultFormatNames());
        for (int language = 2; language <= 6; ++language) {
            const QStringList names = FormatVocabulary::names(language);
            QCOMPARE(names.size(), CatalogueSchema::defaultFormatNames().size());
            QVERIFY(!names.contains(QString()));
        }
        // Numbers outside 1 to 6 give an empty list rather than falling back to another language.
        QVERIFY(FormatVocabulary::names(0).isEmpty());
        QVERIFY(FormatVocabulary::names(7).isEmpty());
    }

    void shown_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Portuguese in English") << "Televisão" << 3 << "Television";
        QTest::newRow("Portuguese in German") << "Televisão" << 2 << "Fernsehen";
        QTest::newRow("Portuguese in Portuguese") << "Televisão" << 1 << "Televisão";
        QTest::newRow("English in Italian") << "Digital download" << 6 << "Download digitale";
        // A name stored in one language is found in another language's list too: the French name
        // still maps to the Portuguese one.
        QTest::newRow("French in Portuguese") << "Télévision" << 1 << "Televisão";
        QTest::newRow("the same in every language") << "DVD" << 4 << "DVD";
        QTest::newRow("added by the user") << "Super 8" << 3 << "Super 8";
        // Matching respects case, so a name differing only in case is treated as one the user
        // added and passes through unchanged.
        QTest::newRow("another case is another name") << "televisão" << 3 << "televisão";
        QTest::newRow("empty") << "" << 3 << "";
        // Unlike names(), which gives an empty list for an unknown language, shown() returns the
        // stored text untouched.
        QTest::newRow("no such language") << "Televisão" << 9 << "Televisão";
    }

    void shown()
    {
        QFETCH(QString, stored);
        QFETCH(int, language);
        QFETCH(QString, shown);
        QCOMPARE(FormatVocabulary::shown(stored, language), shown);
    }
};

QTEST_GUILESS_MAIN(FormatVocabularyTest)
#include "tst_formatvocabulary.moc"
