// TMDB behind the show-database interface: its answers read into records and mapped onto a series
// (names in the language asked for, genres by their codes, the aired regular episodes), and its
// client against the loopback server: the language and key in every request to the API and never
// in a poster's, a refused key said as such, a busy server waited out.
#include "LookupServer.h"

#include "data/GenreVocabulary.h"
#include "lang/LanguageTables.h"
#include "lookup/LookupNow.h"
#include "lookup/ShowMapping.h"
#include "lookup/TmdbClient.h"
#include "lookup/TmdbJson.h"
#include "rtf/RtfReader.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lookup;

namespace {

// Every parse and mapping here judges "aired" against this fixed day rather than the clock, so a
// season dated 2099 always counts as not yet aired and the expected counts stay the same on any
// run.
const QDate Today(2026, 1, 1);
// Poster paths are joined onto this base, so an accepted poster's address is expected to be
// exactly this string followed by the path.
const QUrl Images(QStringLiteral("https://images.example/t/p/w185"));

// A show's details: the least an answer holds, with the fields of `fields` over it.
QByteArray show(const QByteArray &fields)
{
    // The fields from `fields` replace keys of the same name in this base, so a row can set
    // "original_name" to null. If `fields` is not a JSON object it reads as empty and the base
    // comes back unchanged.
    QJsonObject object = QJsonDocument::fromJson(R"({"id": 7, "name": "Seven", "original_name": "Sieben"})").object();
    const QJsonObject extra = QJsonDocument::fromJson(fields).object();
    for (auto field = extra.begin(); field != extra.end(); ++field)
        object.insert(field.key(), field.value());
    return QJsonDocument(object).toJson();
}

} // namespace

// All slots share one loopback server started in initTestCase. Its request log keeps growing
// across slots, so the client test counts only the requests made after its own starting size.
class TestTmdb : public QObject
{
    Q_OBJECT

    LookupServer m_server;

    // Both the API base and the image base point at the loopback server, so searches, details and
    // poster downloads all land in its request log.
    LookupSettings settings() const
    {
        LookupSettings settings = LookupServer::clientSettings(m_server.tmdbBase());
        settings.imageBase = m_server.tmdbImages();
        return settings;
    }

private slots:
    void initTestCase()
    {
        // The message tables are installed before any slot runs; the refused-key slot reads an
        // error's text in languages 3 and 1 through them.
        ProgramText::setTexts(&LanguageTables::programMessage);
        // If the server cannot start, every client slot below would fail on its requests, so setup
        // stops here.
        QVERIFY(m_server.begin());
    }

    void detailsMapOntoTheSeriesInTheLanguageAsked()
    {
        // Language 2 is German (languageCode(2) is "de-DE"), so the series name is expected in
        // German while the original name stays in English.
        const ShowRecord record = TmdbJson::parseShow(LookupServer::dataFile("tmdb-show-9101-de.json"), Images, Today);
        const ShowMapping mapping = mapShow(record, 2, {}, Today);
        const QStringList german = GenreVocabulary::names(2);
        QCOMPARE(mapping.value(QStringLiteral("nome_serie")).toString(), QStringLiteral("Hafenlichter"));
        QCOMPARE(mapping.value(QStringLiteral("nome_original")).toString(), QStringLiteral("Harbour Lights"));
        // Each recognised genre code becomes an entry of the German vocabulary, and the entries
        // are joined with a bare comma and no space.
        QCOMPARE(mapping.value(QStringLiteral("genero")).toString(), german.at(5) + QLatin1Char(',') + german.at(8));
        // A genre without a known code is not dropped silently but reported apart, under the name
        // the answer gave it.
        QCOMPARE(mapping.unmappedGenres, QStringList{"Talkshow"}); // named as TMDB names it
        QCOMPARE(mapping.value(QStringLiteral("ano")).toInt(), 2019);
        QCOMPARE(mapping.value(QStringLiteral("editor")).toString(), QStringLiteral("BBC One"));
        // Season 0 holds specials; season 2 aired up to its fourth episode; season 3 has no date.
        QCOMPARE(mapping.value(QStringLiteral("temporadas")).toInt(), 2);
        QCOMPARE(mapping.value(QStringLiteral("episodios")).toInt(), 10);
        // The run times 57 and 60 average 58.5, which comes out as 59, so a half rounds up.
        QCOMPARE(mapping.value(QStringLiteral("duracao")).toInt(), 59); // of 57 and 60
        // The synopsis is stored as RTF in Latin-1. Reading it back shows that '&', '<' and '>'
        // survive as text, line breaks are kept, and a closing line names the show's TMDB page.
        const QString synopsis = rtfToPlainText(mapping.value(QStringLiteral("texto")).toString().toLatin1());
        QVERIFY2(synopsis.contains(QLatin1String("Eine stille Hafenstadt & ihre <Geheimnisse>.")), qPrintable(synopsis));
        QVERIFY2(synopsis.contains(QLatin1String("Zweite Zeile.")), qPrintable(synopsis));
        QVERIFY2(synopsis.contains(QLatin1String("TMDB, https://www.themoviedb.org/tv/9101")), qPrintable(synopsis));
        // The record keeps only the poster's address; the mapping itself carries no picture data,
        // so "imagem" stays null.
        QCOMPARE(record.imageMedium, QUrl(QStringLiteral("https://images.example/t/p/w185/9101.png")));
        QVERIFY(mapping.value(QStringLiteral("imagem")).isNull());
    }

    // Each row layers a JSON fragment over show(), names one mapped column and gives its expected
    // value. An invalid QVariant means the column must come out null.
    void eachRuleOfTheMapping_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("expected");
        const QStringList english = GenreVocabulary::names(3);
        // The single code 10759 expands into two English vocabulary entries, 0 and 2.
        QTest::newRow("one code, two genres") << QByteArray(R"({"genres": [{"id": 10759, "name": "Action & Adventure"}]})")
                                              << "genero" << QVariant(english.at(0) + QLatin1Char(',') + english.at(2));
        // The show's type alone yields the documentary genre, even with an empty genre list.
        QTest::newRow("a documentary by its type") << QByteArray(R"({"type": "Documentary", "genres": []})") << "genero"
                                                   << QVariant(english.at(7));
        QTest::newRow("no original name: the name") << QByteArray(R"({"original_name": null})") << "nome_original" << QVariant("Seven");
        // With no listed run times, the run time of the last aired episode, 44, is used instead.
        QTest::newRow("runtime of the last episode") << QByteArray(R"({"episode_run_time": [], "last_episode_to_air": {"runtime": 44}})")
                                                     << "duracao" << QVariant(44);
        // A listed run time of 0 counts as no run time, so "duracao" is null rather than 0.
        QTest::newRow("no runtime at all") << QByteArray(R"({"episode_run_time": [0]})") << "duracao" << QVariant();
        // Season 2 is dated 2099, after Today, so only season 1's 5 episodes count.
        QTest::newRow("seasons without a last episode")
            << QByteArray(R"({"seasons": [{"season_number": 1, "episode_count": 5, "air_date": "2020-01-01"},
                                          {"season_number": 2, "episode_count": 3, "air_date": "2099-01-01"}]})")
            << "episodios" << QVariant(5);
        // A season with no air date has not aired, so "temporadas" is null rather than 0.
        QTest::newRow("nothing aired: no counts")
            << QByteArray(R"({"seasons": [{"season_number": 1, "episode_count": 8, "air_date": null}]})") << "temporadas" << QVariant();
        // The year 999 is refused, so "ano" is null.
        QTest::newRow("a year of four digits only") << QByteArray(R"({"first_air_date": "0999-01-01"})") << "ano" << QVariant();
        QTest::newRow("the first network") << QByteArray(R"({"networks": [{"name": "ARD"}, {"name": "ORF"}]})") << "editor"
                                           << QVariant("ARD");
        // An empty overview gives no synopsis at all, not an RTF holding only the source line.
        QTest::newRow("an empty overview: no synopsis") << QByteArray(R"({"overview": ""})") << "texto" << QVariant();
    }

    void eachRuleOfTheMapping()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QString, column);
        QFETCH(QVariant, expected);
        // Language 3 is English, the vocabulary the rows' expected genres were built from.
        const ShowMapping mapping = mapShow(TmdbJson::parseShow(show(fields), Images, Today), 3, {}, Today);
        const QVariant value = mapping.value(column);
        // Values are compared as strings, so an integer 44 matches the expected 44 whatever type
        // the mapping stored.
        if (!expected.isValid())
            QVERIFY2(value.isNull(), qPrintable(value.toString()));
        else
            QCOMPARE(value.toString(), expected.toString());
    }

    // Candidates are read in the answer's order. A candidate without a poster or a first date
    // still parses, with an empty address and an invalid date. No search result counts as having
    // details until the details call is made.
    void searchReadsEveryCandidate()
    {
        const QList<ShowRecord> found = TmdbJson::parseSearch(LookupServer::dataFile("tmdb-search-harbour-de.json"), Images);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).name, QStringLiteral("Hafenlichter"));
        QCOMPARE(found.at(0).premiered, QDate(2019, 3, 4));
        QCOMPARE(found.at(0).language, QStringLiteral("en"));
        QCOMPARE(found.at(0).imageMedium.toString(), Images.toString() + QStringLiteral("/9101.png"));
        QVERIFY(!found.at(0).hasDetails);
        QVERIFY(found.at(1).imageMedium.isEmpty());
        QVERIFY(!found.at(1).premiered.isValid());
    }

    // Every row must make the parser throw LookupError; `search` chooses between the search parser
    // and the show parser.
    void answersOfTheWrongShapeAreRefused_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("search");
        QTest::newRow("not JSON") << QByteArray("<html>") << true;
        QTest::newRow("a list") << QByteArray("[]") << true;
        QTest::newRow("results not a list") << QByteArray(R"({"results": 5})") << true;
        QTest::newRow("a result without its id") << QByteArray(R"({"results": [{"name": "x"}]})") << true;
        QTest::newRow("a show without its id") << QByteArray(R"({"name": "x"})") << false;
        QTest::newRow("a fractional id") << QByteArray(R"({"id": 1.5})") << false;
    }

    void answersOfTheWrongShapeAreRefused()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, search);
        // The void() casts give both branches of the conditional the same type; the two parsers
        // return a list and a single record, which could not share one expression otherwise.
        QVERIFY_THROWS_EXCEPTION(LookupError, search ? void(TmdbJson::parseSearch(answer, Images)) : void(TmdbJson::parseShow(answer, Images)));
    }

    // A poster is a file name under the posters' address, never an address of its own.
    void posterPathsStayUnderTheImageAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("taken");
        // Only a plain file name is kept, appended to Images exactly as given.
        QTest::newRow("a file") << "/abc_D-1.jpg" << true;
        // A path that climbs out, names another server or carries a query is refused, and the
        // poster address comes back empty.
        QTest::newRow("climbing out") << "/../../x.jpg" << false;
        QTest::newRow("another server") << "https://elsewhere.example/x.jpg" << false;
        QTest::newRow("a query") << "/x.jpg?y=1" << false;
    }

    void posterPathsStayUnderTheImageAddress()
    {
        QFETCH(QString, path);
        QFETCH(bool, taken);
        // The path goes through QJsonObject so that its characters are escaped as JSON before
        // being layered over show().
        const QByteArray fields = QJsonDocument(QJsonObject{{QStringLiteral("poster_path"), path}}).toJson();
        const QUrl poster = TmdbJson::parseShow(show(fields), Images, Today).imageMedium;
        QCOMPARE(!poster.isEmpty(), taken);
        if (taken)
            QCOMPARE(poster.toString(), Images.toString() + path);
    }

    void clientAsksInTheInterfacesLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << 2 << "Hafenlichter" << "de-DE";
        QTest::newRow("English") << 3 << "Harbour Lights" << "en-US";
    }

    void clientAsksInTheInterfacesLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, name);
        QFETCH(QString, code);
        // The client receives the interface language as a function rather than as a fixed value;
        // here it returns the row's language.
        TmdbClient client(QString::fromLatin1(LookupServer::TmdbKey), [language] { return language; }, settings());
        const qsizetype before = m_server.http().requests().size();
        // The query is padded with spaces, yet the search still finds the show.
        const QList<ShowRecord> found = now::search(client, QStringLiteral(" harbour "));
        QCOMPARE(found.value(0).name, name);
        const ShowRecord details = now::details(client, found.value(0).id);
        QCOMPARE(details.name, name);
        QCOMPARE(details.originalName, QStringLiteral("Harbour Lights"));
        QVERIFY(details.hasDetails);
        // The poster is fetched from the loopback image base; 185 by 278 is the size the server
        // holds for the w185 address.
        const QImage poster = QImage::fromData(now::picture(client, details.imageMedium));
        QCOMPARE(poster.size(), QSize(185, 278));
        const QStringList asked = m_server.http().requests().mid(before);
        // Three requests are expected: search, details and poster, with no extra or repeated
        // calls.
        QCOMPARE(asked.size(), 3);
        // Both API requests carry the language code and then the key, in that order.
        for (const QString &request : asked.first(2))
            QVERIFY2(request.contains(QStringLiteral("language=%1&api_key=%2").arg(code, QLatin1String(LookupServer::TmdbKey))), qPrintable(request));
        // The poster request goes to the image address without the key.
        QVERIFY2(!asked.at(2).contains(QLatin1String("api_key")), qPrintable(asked.at(2)));
        QVERIFY(asked.at(2).startsWith(QLatin1String("Quindrelo/test ")));
    }

    void languageCodesOfTheSixLanguages()
    {
        // Interface languages 1 to 6 map in order onto these six TMDB codes.
        QCOMPARE(QStringList({TmdbClient::languageCode(1), TmdbClient::languageCode(2), TmdbClient::languageCode(3),
                              TmdbClient::languageCode(4), TmdbClient::languageCode(5), TmdbClient::languageCode(6)}),
                 QStringList({"pt-PT", "de-DE", "en-US", "es-ES", "fr-FR", "it-IT"}));
    }

    void aRefusedKeyIsSaidAsSuch()
    {
        // A key the server has been told to refuse with 401.
        const QString wrong = QStringLiteral("ffffffffffffffffffffffffffffffff");
        // The 401 is tied to this exact path, so the client must build query, then language, then
        // key in this order; language 3 gives "en-US".
        m_server.http().answerStatus(QStringLiteral("/3/search/tv?query=harbour&language=en-US&api_key=") + wrong, 401);
        TmdbClient client(wrong, [] { return 3; }, settings());
        try {
            now::search(client, QStringLiteral("harbour"));
            QFAIL("a refused key gave candidates");
        } catch (const LookupError &error) {
            QCOMPARE(error.text().in(3), QStringLiteral("TMDB did not accept the key. Check it under Edit > show database key…"));
            // The message in language 1 must not repeat the refused key.
            QVERIFY(!error.text().in(1).contains(wrong));
        }
    }

    void aBusyServerIsWaitedOut()
    {
        const QString path = QStringLiteral("/3/tv/9101?language=en-US&api_key=") + QLatin1String(LookupServer::TmdbKey);
        // The details path is answered 429 with a Retry-After of 1. After that wait, the retried
        // request must return the show normally.
        m_server.http().answerStatus(path, 429, "Retry-After: 1\r\n");
        TmdbClient client(QString::fromLatin1(LookupServer::TmdbKey), [] { return 3; }, settings());
        QList<int> waits;
        // The wait callback receives the seconds the client waits. The list {1} means exactly one
        // wait, as long as Retry-After asked.
        const ShowRecord details = now::details(client, 9101, [&](int seconds) { waits << seconds; });
        QCOMPARE(waits, QList<int>{1});
        QCOMPARE(details.name, QStringLiteral("Harbour Lights"));
    }
};

QTEST_MAIN(TestTmdb)
#include "tst_tmdb.moc"
