// A show's record onto the columns of a series: each rule of the mapping with its cases, the
// documented answers read into records, the synopsis as RTF with its source line and the poster as
// the BMP the picture column holds.
#include "LookupServer.h"
#include "TestSupport.h"

#include "data/GenreVocabulary.h"
#include "lang/LanguageTables.h"
#include "lookup/GenreMapping.h"
#include "lookup/PosterPicture.h"
#include "lookup/ShowMapping.h"
#include "lookup/SynopsisRtf.h"
#include "lookup/TvmazeJson.h"
#include "rtf/RtfReader.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace lookup;

namespace {

// An airdate that is empty or not ISO gives an invalid QDate. In the unaired row, such an episode
// is left out just like one airing after Today.
EpisodeEntry episode(int season, bool regular, const char *airdate)
{
    return EpisodeEntry{season, regular, QDate::fromString(QLatin1String(airdate), Qt::ISODate)};
}

// A fixed reference day for every mapShow and countEpisodes call, so "aired" never depends on the
// clock; an episode airing on Today itself counts as aired.
const QDate Today(2026, 12, 13);

} // namespace

class TestLookupMapping : public QObject
{
    Q_OBJECT

private slots:
    // Installs the message tables that note.in and error.text().in read below.
    void initTestCase() { ProgramText::setTexts(&LanguageTables::programMessage); }
    void nameFollowsTheLanguage_data();
    void nameFollowsTheLanguage();
    void genresOnlyFromTheVocabulary_data();
    void genresOnlyFromTheVocabulary();
    void episodesCountAiredRegularOnes_data();
    void episodesCountAiredRegularOnes();
    void producerDurationAndYear_data();
    void producerDurationAndYear();
    void countsAreClampedToTheColumns();
    void detailsReadIntoTheWholeMapping();
    void searchAnswerReadsEveryCandidate();
    void answersOfTheWrongShapeAreRefused_data();
    void answersOfTheWrongShapeAreRefused();
    void synopsisKeepsTextAndNamesItsSource();
    void posterBecomesAFittingBitmap_data();
    void posterBecomesAFittingBitmap();
    void badPostersAreRefused_data();
    void badPostersAreRefused();
};

void TestLookupMapping::nameFollowsTheLanguage_data()
{
    QTest::addColumn<int>("language");
    // An aka with nothing before '=' has no country code.
    QTest::addColumn<QStringList>("akas"); // "CODE=name"
    QTest::addColumn<QString>("expected");

    const QStringList many = {"DE=Hafenlichter", "BR=Luzes do Porto", "PT=Luzes do Cais", "ES=Luces del puerto",
                              "US=Harbor Lights", "=Untitled Original"};
    // The languages run 1 Portuguese, 2 German, 3 English, 4 Spanish, 5 French, 6 Italian. Here PT
    // wins over BR even though BR comes first in the list.
    QTest::newRow("Portuguese: Portugal before Brazil") << 1 << many << "Luzes do Cais";
    QTest::newRow("Portuguese: Brazil alone") << 1 << QStringList{"BR=Luzes do Porto"} << "Luzes do Porto";
    QTest::newRow("German") << 2 << many << "Hafenlichter";
    // An Austrian title also counts as German.
    QTest::newRow("German from Austria") << 2 << QStringList{"AT=Hafenlichter (AT)"} << "Hafenlichter (AT)";
    QTest::newRow("English from the United States") << 3 << many << "Harbor Lights";
    QTest::newRow("Spanish") << 4 << many << "Luces del puerto";
    // No title in the list belongs to a French country, so the show's own name is used.
    QTest::newRow("French: none, the show's name") << 5 << many << "Harbour Lights";
    QTest::newRow("Italian: no titles at all") << 6 << QStringList() << "Harbour Lights";
    // A title without a country is never chosen, even when it is the only one.
    QTest::newRow("a title without country is not a language's") << 3 << QStringList{"=Untitled Original"} << "Harbour Lights";
}

void TestLookupMapping::nameFollowsTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QStringList, akas);
    QFETCH(QString, expected);
    ShowRecord record;
    record.name = QStringLiteral("Harbour Lights");
    for (const QString &aka : akas)
        record.akas << AlternativeTitle{aka.section(QLatin1Char('='), 1), aka.section(QLatin1Char('='), 0, 0)};
    QCOMPARE(nameInLanguage(record, language), expected);
    // An empty poster is passed; nome_serie must hold the chosen title, while nome_original always
    // keeps record.name.
    const ShowMapping mapping = mapShow(record, language, {}, Today);
    QCOMPARE(mapping.value(QStringLiteral("nome_serie")).toString(), expected);
    QCOMPARE(mapping.value(QStringLiteral("nome_original")).toString(), QStringLiteral("Harbour Lights"));
}

void TestLookupMapping::genresOnlyFromTheVocabulary_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("genres");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("unmapped");

    // The input order is Thriller, Action, Science-Fiction, but the result follows the
    // vocabulary's order, and Thriller becomes Suspense.
    QTest::newRow("Portuguese, in the vocabulary's order") << 1 << QStringList{"Thriller", "Action", "Science-Fiction"} << "Scripted"
                                                           << QStringList{"Acção", "Ficção Científica", "Suspense"} << QStringList();
    QTest::newRow("German") << 2 << QStringList{"Drama", "Crime"} << "Scripted"
                            << GenreVocabulary::names(2).mid(5, 1) + GenreVocabulary::names(2).mid(8, 1) << QStringList();
    // An empty type adds nothing, the three unknown genres are listed as unmapped in input order,
    // and Drama alone is kept.
    QTest::newRow("unknown ones left out and listed") << 3 << QStringList{"Espionage", "Drama", "Legal", "Supernatural"} << ""
                                                      << GenreVocabulary::names(3).mid(8, 1)
                                                      << QStringList{"Espionage", "Legal", "Supernatural"};
    // The Anime genre and the Animation type both lead to position 1, which appears only once.
    QTest::newRow("anime and an animation type give one genre") << 4 << QStringList{"Anime"} << "Animation"
                                                                << GenreVocabulary::names(4).mid(1, 1) << QStringList();
    // With no genres at all, the Documentary type alone gives position 7.
    QTest::newRow("a documentary by its type") << 5 << QStringList() << "Documentary" << GenreVocabulary::names(5).mid(7, 1)
                                               << QStringList();
    QStringList italian = GenreVocabulary::names(6);
    // Position 16 is removed before 3, so index 3 still names the same entry; in the other order
    // 16 would point one entry further on.
    italian.removeAt(16); // no counterpart for the police genre
    italian.removeAt(3);  // nor for biography
    QTest::newRow("every counterpart, Italian")
        << 6
        << QStringList{"Action", "Adventure", "Comedy", "Crime", "Drama", "Fantasy", "Science-Fiction", "Western", "War",
                       "History", "Mystery", "Music", "Romance", "Thriller", "Horror", "Sports", "Anime"}
        << "Documentary" << italian << QStringList();
    QTest::newRow("nothing") << 1 << QStringList() << "Scripted" << QStringList() << QStringList();
}

void TestLookupMapping::genresOnlyFromTheVocabulary()
{
    QFETCH(int, language);
    QFETCH(QStringList, genres);
    QFETCH(QString, type);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, unmapped);

    // The same mapping is checked twice: directly here, and through mapShow below.
    const GenreMapping::Outcome outcome = GenreMapping::tvmaze().map(genres, type, language);
    QCOMPARE(outcome.names, expected);
    QCOMPARE(outcome.unmapped, unmapped);
    const QStringList vocabulary = GenreVocabulary::names(language);
    for (const QString &name : outcome.names)
        QVERIFY2(vocabulary.contains(name), qPrintable(name));

    ShowRecord record;
    record.genres = genres;
    record.type = type;
    const ShowMapping mapping = mapShow(record, language, {}, Today);
    // genero joins the names with bare commas. Its note is present exactly when some genre was
    // left out.
    QCOMPARE(mapping.value(QStringLiteral("genero")).toString(), expected.join(QLatin1Char(',')));
    QCOMPARE(mapping.unmappedGenres, unmapped);
    QCOMPARE(mapping.find(QStringLiteral("genero"))->note.isEmpty(), unmapped.isEmpty());
}

void TestLookupMapping::episodesCountAiredRegularOnes_data()
{
    QTest::addColumn<QList<EpisodeEntry>>("episodes");
    QTest::addColumn<int>("seasons");
    QTest::addColumn<int>("count");

    QTest::newRow("none") << QList<EpisodeEntry>() << 0 << 0;
    // Only the regular season-1 episode counts; season 2 holds nothing but a special, so it is not
    // a season either.
    QTest::newRow("specials left out") << QList<EpisodeEntry>{episode(1, true, "2019-01-01"), episode(1, false, "2019-02-01"),
                                                              episode(2, false, "2020-02-01")}
                                       << 1 << 1;
    QTest::newRow("an unaired season left out") << QList<EpisodeEntry>{episode(1, true, "2019-01-01"), episode(2, true, "2026-12-13"),
                                                                       episode(3, true, "2026-12-14"), episode(3, true, "")}
                                                << 2 << 2;
    // Seasons are counted by how many hold aired regular episodes: seasons 1 and 5 make 2, not 5.
    QTest::newRow("seasons with gaps counted as they hold episodes")
        << QList<EpisodeEntry>{episode(1, true, "2001-01-01"), episode(5, true, "2005-01-01"), episode(5, true, "2005-01-08")} << 2 << 3;
}

void TestLookupMapping::episodesCountAiredRegularOnes()
{
    QFETCH(QList<EpisodeEntry>, episodes);
    QFETCH(int, seasons);
    QFETCH(int, count);
    const EpisodeCount counted = countEpisodes(episodes, Today);
    QCOMPARE(counted.seasons, seasons);
    QCOMPARE(counted.episodes, count);
}

void TestLookupMapping::producerDurationAndYear_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("webChannel");
    // -1 here and in runtime leaves the std::optional field unset.
    QTest::addColumn<int>("averageRuntime"); // -1: absent
    QTest::addColumn<int>("runtime");
    QTest::addColumn<QString>("premiered");
    QTest::addColumn<QVariant>("producer");
    QTest::addColumn<bool>("producerCut");
    QTest::addColumn<QVariant>("duration");
    QTest::addColumn<QVariant>("year");

    // The network wins over the web channel, and averageRuntime (58) over runtime (60).
    QTest::newRow("network, average runtime") << "BBC One" << "BBC iPlayer" << 58 << 60 << "2019-03-04" << QVariant("BBC One")
                                              << false << QVariant(58) << QVariant(2019);
    // Without a network the web channel is the producer; without an average the plain runtime is
    // used.
    QTest::newRow("web channel without network, runtime") << "" << "Netflix" << -1 << 45 << "2023-10-01" << QVariant("Netflix")
                                                          << false << QVariant(45) << QVariant(2023);
    // With nothing given, each column's value is an invalid QVariant.
    QTest::newRow("neither, nothing") << "" << "" << -1 << -1 << "" << QVariant() << false << QVariant() << QVariant();
    // Sixty characters are cut to fifty and noted. An averageRuntime of 0 gives no duration, and a
    // year of 999 gives no year.
    QTest::newRow("a long name cut to the column's 50") << QString(60, QLatin1Char('n')) << "" << 0 << -1 << "0999-01-01"
                                                        << QVariant(QString(50, QLatin1Char('n'))) << true << QVariant() << QVariant();
}

void TestLookupMapping::producerDurationAndYear()
{
    QFETCH(QString, network);
    QFETCH(QString, webChannel);
    QFETCH(int, averageRuntime);
    QFETCH(int, runtime);
    QFETCH(QString, premiered);
    QFETCH(QVariant, producer);
    QFETCH(bool, producerCut);
    QFETCH(QVariant, duration);
    QFETCH(QVariant, year);

    ShowRecord record;
    record.network = network;
    record.webChannel = webChannel;
    if (averageRuntime >= 0)
        record.averageRuntime = averageRuntime;
    if (runtime >= 0)
        record.runtime = runtime;
    record.premiered = QDate::fromString(premiered, Qt::ISODate);
    // Language 3 is used so the note can be compared in English.
    const ShowMapping mapping = mapShow(record, 3, {}, Today);
    QCOMPARE(mapping.value(QStringLiteral("editor")), producer);
    QCOMPARE(!mapping.find(QStringLiteral("editor"))->note.isEmpty(), producerCut);
    if (producerCut)
        QCOMPARE(mapping.find(QStringLiteral("editor"))->note.in(3), QStringLiteral("cut from 60 to 50 characters"));
    QCOMPARE(mapping.value(QStringLiteral("duracao")), duration);
    QCOMPARE(mapping.value(QStringLiteral("ano")), year);
}

// Sizes go past 16-bit columns: k / 1000 spreads the 40000 episodes over seasons 1 to 40.
void TestLookupMapping::countsAreClampedToTheColumns()
{
    ShowRecord record;
    record.hasDetails = true;
    record.averageRuntime = 100000;
    for (int k = 0; k < 40000; ++k)
        record.episodes << episode(1 + k / 1000, true, "2000-01-01");
    const ShowMapping mapping = mapShow(record, 3, {}, Today);
    // 32767 is the largest signed 16-bit value; the count is clamped to it and a note keeps the
    // real number.
    QCOMPARE(mapping.value(QStringLiteral("episodios")).toInt(), 32767);
    QCOMPARE(mapping.find(QStringLiteral("episodios"))->note.in(3), QStringLiteral("40000 kept as 32767"));
    // Forty seasons fit, so temporadas is left without a note.
    QCOMPARE(mapping.value(QStringLiteral("temporadas")).toInt(), 40);
    QVERIFY(mapping.find(QStringLiteral("temporadas"))->note.isEmpty());
    // An averageRuntime of 100000 is clamped to the same limit.
    QCOMPARE(mapping.value(QStringLiteral("duracao")).toInt(), 32767);
}

void TestLookupMapping::detailsReadIntoTheWholeMapping()
{
    // The show and its akas are parsed separately, as the client fetches them with two requests.
    ShowRecord record = TvmazeJson::parseShow(LookupServer::dataFile("show-101.json"));
    record.akas = TvmazeJson::parseAkas(LookupServer::dataFile("akas-101.json"));
    QCOMPARE(record.id, 101);
    QVERIFY(record.hasDetails);
    QCOMPARE(record.akas.size(), 4);
    // The fourth aka has no country, so its code is an empty string.
    QCOMPARE(record.akas.at(3).countryCode, QString());

    // The poster is converted with posterBitmap first, and imagem must hold exactly those bytes.
    const QByteArray poster = posterBitmap(encodedImage(QImage(QSize(210, 295), QImage::Format_RGB32), "PNG"));
    const ShowMapping mapping = mapShow(record, 2, poster, Today);
    // The mapping lists exactly filledColumns(), in the same order.
    QCOMPARE(mapping.values.size(), filledColumns().size());
    for (qsizetype k = 0; k < mapping.values.size(); ++k)
        QCOMPARE(mapping.values.at(k).column, filledColumns().at(k));
    const QStringList german = GenreVocabulary::names(2);
    QCOMPARE(mapping.value(QStringLiteral("nome_serie")).toString(), QStringLiteral("Hafenlichter"));
    QCOMPARE(mapping.value(QStringLiteral("nome_original")).toString(), QStringLiteral("Harbour Lights"));
    // Drama and Crime, as in the German genre row; Espionage and Legal are left out and listed
    // below.
    QCOMPARE(mapping.value(QStringLiteral("genero")).toString(), german.at(5) + QLatin1Char(',') + german.at(8));
    QCOMPARE(mapping.unmappedGenres, QStringList({"Espionage", "Legal"}));
    QCOMPARE(mapping.value(QStringLiteral("ano")).toInt(), 2019);
    QCOMPARE(mapping.value(QStringLiteral("editor")).toString(), QStringLiteral("BBC One"));
    QCOMPARE(mapping.value(QStringLiteral("temporadas")).toInt(), 2); // the third has not aired
    QCOMPARE(mapping.value(QStringLiteral("episodios")).toInt(), 5);  // two specials left out
    QCOMPARE(mapping.value(QStringLiteral("duracao")).toInt(), 58);
    QVERIFY(mapping.value(QStringLiteral("texto")).toString().startsWith(QLatin1String("{\\rtf1")));
    QCOMPARE(mapping.value(QStringLiteral("imagem")).toByteArray(), poster);
}

void TestLookupMapping::searchAnswerReadsEveryCandidate()
{
    const QList<ShowRecord> found = TvmazeJson::parseSearch(LookupServer::dataFile("search-harbour.json"));
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.at(0).name, QStringLiteral("Harbour Lights"));
    QCOMPARE(found.at(0).producer(), QStringLiteral("BBC One"));
    QCOMPARE(found.at(0).networkCountry, QStringLiteral("GB"));
    QCOMPARE(found.at(0).imageMedium.path(), QStringLiteral("/posters/101-medium.png"));
    // thetvdb is optional, so a missing id would read as 0 here.
    QCOMPARE(found.at(0).thetvdb.value_or(0), 350001);
    QCOMPARE(found.at(0).url, QUrl(QStringLiteral("https://www.tvmaze.com/shows/101/harbour-lights")));
    // Search results carry no episodes or akas, so hasDetails stays false.
    QVERIFY(!found.at(0).hasDetails);
    // No network, a web channel; no image; null summary.
    QCOMPARE(found.at(1).producer(), QStringLiteral("Netflix"));
    QVERIFY(found.at(1).imageMedium.isEmpty());
    QVERIFY(found.at(1).summaryHtml.isEmpty());
    QVERIFY(!found.at(1).runtime.has_value());
    QCOMPARE(found.at(1).averageRuntime.value_or(0), 25);
    // A null premiered reads as an invalid date, not as an error.
    QVERIFY(!found.at(2).premiered.isValid());
    QVERIFY(found.at(2).imageOriginal.isEmpty());
    // An empty array is an empty list, not a malformed answer.
    QVERIFY(TvmazeJson::parseSearch("[]").isEmpty());
}

void TestLookupMapping::answersOfTheWrongShapeAreRefused_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("kind"); // 0 search, 1 show, 2 akas
    QTest::newRow("cut short") << LookupServer::dataFile("search-malformed.json") << 0;
    QTest::newRow("not JSON") << QByteArray("<html>Bad gateway</html>") << 0;
    // A search answer must be an array; an object is refused even if it looks like a result.
    QTest::newRow("search as an object") << QByteArray(R"({"show": {"id": 1}})") << 0;
    QTest::newRow("a result without show") << QByteArray(R"([{"score": 1}])") << 0;
    QTest::newRow("a show without id") << QByteArray(R"([{"score": 1, "show": {"name": "X"}}])") << 0;
    // The id must be a JSON number; "7" as text is refused.
    QTest::newRow("a show id as text") << QByteArray(R"({"id": "7", "name": "X"})") << 1;
    QTest::newRow("show as a list") << QByteArray("[]") << 1;
    QTest::newRow("akas as an object") << QByteArray("{}") << 2;
}

void TestLookupMapping::answersOfTheWrongShapeAreRefused()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, kind);
    try {
        if (kind == 0)
            TvmazeJson::parseSearch(answer);
        else if (kind == 1)
            TvmazeJson::parseShow(answer);
        else
            TvmazeJson::parseAkas(answer);
        // Reached only when the parser did not throw.
        QFAIL("accepted");
    } catch (const LookupError &error) {
        QCOMPARE(error.text().name(), QStringLiteral("LookupAnswerMalformed"));
        // Whatever the defect, the English text starts with the same prefix and goes on with a
        // detail.
        QVERIFY(error.text().in(3).startsWith(QLatin1String("The answer of TVmaze could not be read: ")));
    }
}

void TestLookupMapping::synopsisKeepsTextAndNamesItsSource()
{
    const ShowRecord record = TvmazeJson::parseShow(LookupServer::dataFile("show-101.json"));
    // Language 5 (French) words the source line, hence "Source :" with a space before the colon.
    const QByteArray rtf = synopsisRtf(record.summaryHtml, record.source, record.url, 5);
    QVERIFY(rtf.startsWith("{\\rtf1"));
    // The RTF must be pure ASCII, so é and the dash of the summary have to be escaped.
    for (char byte : rtf)
        QVERIFY(uchar(byte) < 0x80);
    const QString text = rtfToPlainText(rtf);
    // Paragraphs may be split by newlines or U+2028 line separators; the empty pieces are dropped.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\\n\\x{2028}]")), Qt::SkipEmptyParts);
    // Entities and markup are decoded to plain text, and the source line with the show's address
    // comes last.
    QCOMPARE(lines, QStringList({QStringLiteral("In a quiet harbour town, Tom & Jerry's boat – \"Mira\" – goes missing."),
                                 QStringLiteral("Nobody saw a thing."), QStringLiteral("Café owner Ana knows more."),
                                 QStringLiteral("Source : TVmaze, https://www.tvmaze.com/shows/101/harbour-lights")}));
    // Bold appears somewhere, in any of three spellings of the control word.
    QVERIFY(rtf.contains("\\b ") || rtf.contains("\\b1") || rtf.contains("\\b\\"));
    // A blank summary gives no RTF at all, not just a lone source line.
    QVERIFY(synopsisRtf(QStringLiteral("  "), record.source, record.url, 1).isEmpty());

    // A summary's pictures, style sheets and scripts leave only its text in the synopsis.
    const QString hostile = QStringLiteral("<p>Before<img src=\"" QUINDRELO_SOURCE_DIR "/resources/art/icons/info.svg\">"
                                           "<link rel=\"stylesheet\" href=\"file:///etc/passwd\"><script>alert(1)</script>after</p>");
    // The summary holds an image pointing at a local file, a style-sheet link to a system file and
    // a script; only the text around them may remain.
    const QByteArray cleaned = synopsisRtf(hostile, record.source, record.url, 3);
    QVERIFY(!cleaned.contains("alert"));
    QVERIFY(rtfToPlainText(cleaned).startsWith(QStringLiteral("Before")));
}

void TestLookupMapping::posterBecomesAFittingBitmap_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("a medium poster fits as it is") << QSize(210, 295) << QByteArray("PNG") << QSize(210, 295);
    // Both large posters are halved with their aspect ratio kept: 986 × 400 becomes 493 × 200, and
    // 300 × 620 becomes 150 × 310.
    QTest::newRow("a wide one is narrowed to the box") << QSize(986, 400) << QByteArray("JPEG") << QSize(493, 200);
    QTest::newRow("a tall one is lowered to the box") << QSize(300, 620) << QByteArray("PNG") << QSize(150, 310);
}

void TestLookupMapping::posterBecomesAFittingBitmap()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    QFETCH(QSize, expected);
    // ARGB32 carries alpha, but the stored bitmap must still come out at 24 bits per pixel.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    const QByteArray bitmap = posterBitmap(encodedImage(image, format.constData()));
    QVERIFY(bitmap.startsWith("BM"));
    const QImage stored = QImage::fromData(bitmap, "BMP");
    QCOMPARE(stored.size(), expected);
    // Byte 28 is the BMP info header's bit-count field: a 14-byte file header plus 14 bytes into
    // the info header.
    QCOMPARE(int(uchar(bitmap.at(28))), 24); // bits per pixel, as the picture column's BMPs
    // The centre pixel stays clearly red, so the colour survives scaling and conversion.
    QCOMPARE(QColor(stored.pixel(stored.width() / 2, stored.height() / 2)).red() > 150, true);
}

void TestLookupMapping::badPostersAreRefused_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QString>("message");

    QImage photo(QSize(400, 300), QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    const QByteArray jpeg = encodedImage(photo, "JPEG");
    const QByteArray png = encodedImage(photo, "PNG");
    // A valid PNG followed by 6 MB of padding is refused for its size alone.
    QTest::newRow("6 MB") << png + QByteArray(6 * 1024 * 1024, 'x') << "LookupPosterTooLarge";
    // A JPEG is cut to two thirds, and a PNG loses its last 20 bytes, where its closing chunk
    // lies.
    QTest::newRow("a JPEG cut short") << jpeg.left(jpeg.size() * 2 / 3) << "LookupPosterCutShort";
    QTest::newRow("a PNG cut short") << png.left(png.size() - 20) << "LookupPosterCutShort";
    QTest::newRow("not a picture") << QByteArray("<html>not found</html>") << "LookupPosterUnreadable";
    // Empty input is unreadable, not cut short.
    QTest::newRow("nothing") << QByteArray() << "LookupPosterUnreadable";
    // A small file that claims a picture larger than any poster: refused before it is decoded.
    QImage wide(QSize(8000, 2), QImage::Format_Mono);
    // A one-bit picture of a single colour compresses to a few bytes while still claiming 8000
    // pixels across.
    wide.fill(0);
    QTest::newRow("a huge picture in few bytes") << encodedImage(wide, "PNG") << "LookupPosterTooLarge";
}

void TestLookupMapping::badPostersAreRefused()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QString, message);
    try {
        posterBitmap(encoded);
        QFAIL("accepted");
    } catch (const LookupError &error) {
        QCOMPARE(error.text().name(), message);
        // The message shown to users never leaks its own name.
        QVERIFY(!error.text().in(3).contains(QLatin1String("Lookup")));
    }
}

QTEST_MAIN(TestLookupMapping)
#include "tst_lookupmapping.moc"
