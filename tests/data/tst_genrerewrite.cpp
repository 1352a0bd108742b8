/*
 * Tests the twenty genre names in six languages and their rewrite in catalogue files that the demo
 * generator writes. substringRewrite is the reference that the name-by-name Translation must match
 * for every pair of languages. init writes a fresh series file and forgen file before each test,
 * so a test may add triggers or edit rows without affecting the next one. allIn checks the forgen
 * vocabulary and every series genre text together, so a rewrite must change both. The failure
 * tests rely on GenreRewrite::run being all or nothing and throwing a DatabaseError that words the
 * failure in each language.
 */
#include "cli/DemoCatalogue.h"
#include "data/DatabaseConnection.h"
#include "data/GenreRewrite.h"
#include "data/GenreVocabulary.h"
#include "lang/LanguageTables.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using GenreVocabulary::Translation;

namespace {

// The reference: for k = 1..20, every occurrence of old name k replaced by new name k, left to
// right, case respected, in the rows whose text contains the old name without regard to case.
QString substringRewrite(QString text, int from, int to)
{
    const QStringList oldNames = GenreVocabulary::names(from);
    const QStringList newNames = GenreVocabulary::names(to);
    // Names are taken in vocabulary order, k from 0 to Count - 1, and the rewrite's output must
    // agree with this order.
    for (int k = 0; k < GenreVocabulary::Count; ++k) {
        // The check ignores case but the replace respects it, so "Animazione" passes the check for
        // "Azione" yet its lowercase "azione" is left alone; the rewrite must leave it alone too.
        if (text.contains(oldNames[k], Qt::CaseInsensitive))
            text.replace(oldNames[k], newNames[k], Qt::CaseSensitive);
    }
    return text;
}

QString allGenres(int language)
{
    // A language's whole list joined by commas without spaces, the form in which a series stores
    // its genres.
    return GenreVocabulary::names(language).join(QLatin1Char(','));
}

} // namespace

// The genre names in six languages, and their rewrite in real catalogue files.
class GenreRewriteTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Held through unique_ptr so that init and cleanup can close both connections before the files
    // are removed and written again.
    std::unique_ptr<DatabaseConnection> m_forgen;
    std::unique_ptr<DatabaseConnection> m_series;

    QStringList storedTexts()
    {
        QStringList texts;
        // Ordered by PK so that two reads compare row by row.
        QSqlQuery query("select genero from serie order by PK", m_series->database());
        while (query.next())
            texts << query.value(0).toString();
        return texts;
    }

    // True when every name of every stored text and of the vocabulary belongs to `language`.
    bool allIn(int language)
    {
        const QStringList names = GenreVocabulary::names(language);
        // The vocabulary must match the language's list in order, since comparing two QStringLists
        // compares each position.
        if (GenreRewrite::storedVocabulary(*m_forgen) != names)
            return false;
        for (const QString &text : storedTexts()) {
            // An empty text holds no genre, and split would turn it into one empty name that no
            // vocabulary contains.
            if (text.isEmpty())
                continue;
            for (const QString &name : text.split(QLatin1Char(',')))
                if (!names.contains(name))
                    return false;
        }
        return true;
    }

    void exec(DatabaseConnection &connection, const QString &statement)
    {
        QSqlQuery query(connection.database());
        QVERIFY2(query.exec(statement), qPrintable(statement));
    }

private slots:
    void initTestCase() { ProgramText::setTexts(&LanguageTables::programMessage); }

    void init()
    {
        // Both connections are closed before their files are removed, so each test opens new
        // connections on freshly written files.
        m_series.reset();
        m_forgen.reset();
        for (const char *name : {"series.mdb", "forgen.mdb"})
            QFile::remove(m_folder.filePath(name));
        DemoCatalogue::Options options;
        // 300 series with 1 to 5 genres each; the round-trip test expects more than 250 of them to
        // be rewritten.
        options.series = 300;
        options.minGenres = 1;
        options.maxGenres = 5;
        DemoCatalogue::writeSeriesDatabase(m_folder.filePath("series.mdb"), options);
        DemoCatalogue::writeForgenDatabase(m_folder.filePath("forgen.mdb"));
        m_forgen = std::make_unique<DatabaseConnection>("forgen");
        m_forgen->open(m_folder.filePath("forgen.mdb"));
        m_series = std::make_unique<DatabaseConnection>("series");
        m_series->open(m_folder.filePath("series.mdb"));
    }

    void cleanup()
    {
        m_series.reset();
        m_forgen.reset();
    }

    void namesOfEveryLanguage()
    {
        for (int language = 1; language <= 6; ++language) {
            const QStringList names = GenreVocabulary::names(language);
            // Twenty names per language, the GenreVocabulary::Count that substringRewrite loops
            // over.
            QCOMPARE(names.size(), 20);
            // A full list is recognised as its own language and as no other, so the six lists can
            // be told apart.
            QCOMPARE(GenreVocabulary::recognise(names), std::optional<int>(language));
            // A series holding every genre must still fit in 255 characters, the bound the random
            // test checks after each rewrite.
            QVERIFY(allGenres(language).size() <= 255);
        }
        QCOMPARE(GenreVocabulary::names(1).first(), QStringLiteral("Acção"));
        QCOMPARE(GenreVocabulary::names(6).last(), QStringLiteral("Terrore"));
        QCOMPARE(GenreVocabulary::names(2).join(',').size(), 185);
        // Language 0 has no names.
        QCOMPARE(GenreVocabulary::names(0), QStringList());
    }

    void rewrittenText_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PT to EN") << 1 << 3 << "Acção,Ficção Científica" << "Action,Science Fiction";
        // Names spelled alike in both languages stay as they are.
        QTest::newRow("PT to EN, equal names") << 1 << 3 << "Drama,Crime" << "Drama,Crime";
        QTest::newRow("PT to FR") << 1 << 5 << "Acção,Drama" << "Action,Drame";
        // The Italian "Azione" lies inside "Animazione"; the whole word must become "Animação"
        // with nothing inside it rewritten on its own.
        QTest::newRow("IT to PT, Azione inside Animazione") << 6 << 1 << "Animazione" << "Animação";
        QTest::newRow("IT to PT, both") << 6 << 1 << "Azione,Animazione" << "Acção,Animação";
        QTest::newRow("DE to EN") << 2 << 3 << "Biografie" << "Biography";
        QTest::newRow("ES to IT") << 4 << 6 << "Drama,Musical" << "Dramma,Musicale";
        QTest::newRow("IT to ES") << 6 << 4 << "Dramma,Musicale" << "Drama,Musical";
        QTest::newRow("empty") << 1 << 2 << "" << "";
        // A name of no vocabulary passes through while the names around it are still rewritten.
        QTest::newRow("a name of no language") << 1 << 2 << "Anime,Drama,Acção" << "Anime,Drama,Aktion";
        // "Aktion" is German, not Portuguese, so a Portuguese-to-English rewrite leaves it while
        // "Guerra" becomes "War".
        QTest::newRow("a name of another language") << 1 << 3 << "Aktion,Guerra" << "Aktion,War";
        QTest::newRow("all 20, DE to IT") << 2 << 6 << allGenres(2) << allGenres(6);
    }

    void rewrittenText()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Translation(from, to).apply(text), expected);
    }

    // Name by name gives what replacing substrings gives, for every text the genre list can make.
    void sameAsSubstringRewriteForEveryPair()
    {
        // A fixed seed, so every run draws the same 400 texts for each pair of languages.
        QRandomGenerator random(20261212);
        for (int from = 1; from <= 6; ++from) {
            for (int to = 1; to <= 6; ++to) {
                if (from == to)
                    continue;
                const Translation translation(from, to);
                QStringList texts = {allGenres(from)};
                for (int trial = 0; trial < 400; ++trial) {
                    QStringList names = GenreVocabulary::names(from);
                    std::shuffle(names.begin(), names.end(), random);
                    // bounded(20) gives 0 to 19, so each text holds 1 to 20 distinct names in
                    // shuffled order.
                    texts << QStringList(names.mid(0, 1 + random.bounded(20))).join(',');
                }
                for (const QString &text : std::as_const(texts)) {
                    const QString rewritten = translation.apply(text);
                    // Each text must equal the reference, fit in 255 characters, and come back
                    // exactly when rewritten the other way, so no two names of one language become
                    // the same name.
                    QCOMPARE(rewritten, substringRewrite(text, from, to));
                    QVERIFY(rewritten.size() <= 255);
                    QCOMPARE(Translation(to, from).apply(rewritten), text);
                }
                // The full list in vocabulary order must become the target language's full list in
                // the same order.
                QCOMPARE(translation.apply(allGenres(from)), allGenres(to));
            }
        }
    }

    void portugueseToGermanAndBackRestoresEveryText()
    {
        const QStringList before = storedTexts();
        QVERIFY(allIn(1));
        // Portuguese (1) to German (2); the outcome counts the vocabulary rows and the series rows
        // changed.
        const GenreRewrite::Outcome outcome = GenreRewrite::run(*m_forgen, *m_series, 1, 2);
        // All twenty vocabulary rows are rewritten.
        QCOMPARE(outcome.vocabularyRows, 20);
        QVERIFY(outcome.seriesRows > 250);
        QVERIFY(allIn(2));
        QCOMPARE(storedTexts().size(), before.size());
        GenreRewrite::run(*m_forgen, *m_series, 2, 1);
        // Rewriting back to Portuguese restores every series text exactly, row by row.
        QCOMPARE(storedTexts(), before);
        QVERIFY(allIn(1));
    }

    void aFailureInTheMiddleChangesNothing()
    {
        const QStringList before = storedTexts();
        // Refuses the write of one series in the middle of the catalogue, as a full disk would.
        exec(*m_series, "create trigger refuse before update of genero on serie when old.PK >= 150 "
                        "begin select raise(abort, 'disk full'); end");
        try {
            GenreRewrite::run(*m_forgen, *m_series, 1, 3);
            QFAIL("the rewrite went through");
        } catch (const DatabaseError &error) {
            // What failed, in the reader's language, and why, in the engine's own words.
            QVERIFY2(error.message().startsWith("The genre names cannot be rewritten: ") && error.message().contains("disk full"),
                     qPrintable(error.message()));
            const QString french = error.text().in(5);
            QVERIFY2(french.startsWith("Impossible de réécrire les noms des genres : ") && french.contains("disk full"), qPrintable(french));
        }
        // The rows updated before the abort are unchanged too, so the vocabulary and the series
        // texts were rolled back together.
        QCOMPARE(storedTexts(), before);
        QVERIFY(allIn(1));
        // And the connection is usable again: the next rewrite works.
        exec(*m_series, "drop trigger refuse");
        GenreRewrite::run(*m_forgen, *m_series, 1, 3);
        QVERIFY(allIn(3));
    }

    void aClosedDatabaseIsNamed()
    {
        // Only the series connection is closed; the forgen one stays open.
        m_series->close();
        try {
            GenreRewrite::run(*m_forgen, *m_series, 1, 2);
            QFAIL("the rewrite went through");
        } catch (const DatabaseError &error) {
            // The message names the connection by the name it was given when it was made, here
            // "series".
            QCOMPARE(error.message(), "The genre names cannot be rewritten: the database series is not connected");
            QCOMPARE(error.text().in(2), "Die Genrenamen können nicht umgeschrieben werden: die Datenbank series ist nicht verbunden");
        }
        // Reading the vocabulary through a closed connection throws as well, rather than returning
        // an empty list.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, GenreRewrite::storedVocabulary(*m_series));
    }

    void startBringsTheNamesIntoTheActiveLanguage()
    {
        // bringToLanguage returns the language the names were in before; with the names already in
        // Portuguese it returns 1 and changes nothing.
        QCOMPARE(GenreRewrite::bringToLanguage(*m_forgen, *m_series, 1), std::optional<int>(1));
        QVERIFY(allIn(1));
        QCOMPARE(GenreRewrite::bringToLanguage(*m_forgen, *m_series, 5), std::optional<int>(1));
        QVERIFY(allIn(5));
        // A second call finds the names already in French and returns 5.
        QCOMPARE(GenreRewrite::bringToLanguage(*m_forgen, *m_series, 5), std::optional<int>(5));
    }

    void anUnknownVocabularyIsLeftAlone_data()
    {
        QTest::addColumn<QString>("change");
        // Each change leaves a vocabulary that is no single language's full list: one name edited,
        // one row deleted, or one name swapped for another language's name.
        QTest::newRow("a name edited by hand") << "update generos set nome_genero = 'Anime' where ID = 2";
        QTest::newRow("a name missing") << "delete from generos where ID = 20";
        QTest::newRow("names of two languages") << "update generos set nome_genero = 'War' where ID = 13";
    }

    void anUnknownVocabularyIsLeftAlone()
    {
        QFETCH(QString, change);
        exec(*m_forgen, change);
        const QStringList vocabulary = GenreRewrite::storedVocabulary(*m_forgen);
        const QStringList texts = storedTexts();
        // An unrecognised vocabulary gives nullopt, and neither the vocabulary nor any series text
        // is touched.
        QCOMPARE(GenreRewrite::bringToLanguage(*m_forgen, *m_series, 3), std::nullopt);
        QCOMPARE(GenreRewrite::storedVocabulary(*m_forgen), vocabulary);
        QCOMPARE(storedTexts(), texts);
    }
};

QTEST_GUILESS_MAIN(GenreRewriteTest)
#include "tst_genrerewrite.moc"
