// The client of the show database against a loopback server serving hand-written answers: the
// search, the details with alternative titles, the posters, and every way a server lets a lookup
// down (too many requests, silence, an error, a malformed answer, nobody listening, a poster too
// large or cut short), each ending in a clear message, never in an empty list.
#include "LookupServer.h"

#include "lang/LanguageTables.h"
#include "lookup/PosterPicture.h"
#include "lookup/TvmazeClient.h"

#include <QSignalSpy>
#include <QTest>

using namespace lookup;

// Lets ShowRecord be held in a QVariant, which QSignalSpy needs to record a detailsFetched
// argument; initTestCase also registers it at run time.
Q_DECLARE_METATYPE(lookup::ShowRecord)

namespace {

// What a call ended in.
struct Outcome
{
    // Only the field of the signal that ended the call is filled, so a test checks
    // failure.isEmpty() before it trusts found or details.
    QList<ShowRecord> found;
    ShowRecord details;
    QByteArray picture;
    ProgramText failure;
    // One entry per waiting signal, in the order they came; waiting never ends the loop, so a
    // single call can gather several.
    QList<int> waits;
};

} // namespace

// One LookupServer is started once in initTestCase and shared by every test; each test builds its
// own TvmazeClient against it.
class TestLookupClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void searchListsEveryCandidate();
    void searchWithNoResultIsAnEmptyList();
    void detailsBringEpisodesAndAlternativeTitles();
    void detailsOfAShowWithoutAlternativeTitles();
    void tooManyRequestsIsWaitedOutAndSaid_data();
    void tooManyRequestsIsWaitedOutAndSaid();
    void tooManyRequestsWithoutEndFails();
    void failuresAreWorded_data();
    void failuresAreWorded();
    void postersComeSideBySide();
    void badPostersAreWorded_data();
    void badPostersAreWorded();
    void aNewSearchReplacesTheOneRunning();
    void theEnvironmentPointsTheBuildElsewhere();

private:
    LookupSettings settings() const;
    Outcome run(TvmazeClient &client, const std::function<void()> &call);

    LookupServer m_server;
};

void TestLookupClient::initTestCase()
{
    // Installs the tables ProgramText::in reads, so the wording comparisons below have texts to
    // compare.
    ProgramText::setTexts(&LanguageTables::programMessage);
    qRegisterMetaType<lookup::ShowRecord>();
    // Every later test calls m_server.base(), which needs the server to be listening.
    QVERIFY(m_server.begin());
}

LookupSettings TestLookupClient::settings() const
{
    // Each client gets clientSettings' short waits, which keep the time-outs and retries in these
    // tests brief.
    return LookupServer::clientSettings(m_server.base());
}

// Blocks in a local event loop until an ending signal fires: searched, detailsFetched,
// pictureFetched, pictureFailed or failed. A 30 s timer exits with code 1, and qFatal then stops
// the whole run instead of leaving it hanging.
Outcome TestLookupClient::run(TvmazeClient &client, const std::function<void()> &call)
{
    Outcome outcome;
    QEventLoop loop;
    QList<QMetaObject::Connection> connections = {
        connect(&client, &ShowSource::searched, &loop, [&](const QList<ShowRecord> &found) { outcome.found = found; loop.quit(); }),
        connect(&client, &ShowSource::detailsFetched, &loop, [&](const ShowRecord &record) { outcome.details = record; loop.quit(); }),
        connect(&client, &ShowSource::pictureFetched, &loop, [&](int, const QByteArray &bytes) { outcome.picture = bytes; loop.quit(); }),
        connect(&client, &ShowSource::pictureFailed, &loop, [&](int, const ProgramText &why) { outcome.failure = why; loop.quit(); }),
        connect(&client, &ShowSource::failed, &loop, [&](const ProgramText &why) { outcome.failure = why; loop.quit(); }),
        connect(&client, &ShowSource::waiting, &loop, [&](int seconds) { outcome.waits << seconds; }),
    };
    // Every ending signal quits with code 0, so code 1 can only come from this timer.
    QTimer::singleShot(30000, &loop, [&] { loop.exit(1); });
    call();
    const int code = loop.exec();
    for (const QMetaObject::Connection &connection : connections)
        disconnect(connection);
    if (code != 0)
        qFatal("the client never ended its call");
    return outcome;
}

void TestLookupClient::searchListsEveryCandidate()
{
    TvmazeClient client(settings());
    // The query is padded with spaces, yet the request log below holds q=harbour, so the client
    // trims the text before sending it.
    const Outcome outcome = run(client, [&] { client.search(QStringLiteral(" harbour ")); });
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure.in(3)));
    QCOMPARE(outcome.found.size(), 3);
    QCOMPARE(outcome.found.at(0).name, QStringLiteral("Harbour Lights"));
    QCOMPARE(outcome.found.at(1).producer(), QStringLiteral("Netflix"));
    QVERIFY(outcome.found.at(1).imageMedium.isEmpty());
    // The data file's picture address has been moved onto this server's base, so the client
    // fetches posters from the loopback server.
    QCOMPARE(outcome.found.at(0).imageMedium, m_server.base().resolved(QUrl(QStringLiteral("/posters/101-medium.png"))));
    // Each log entry is the agent, a space and the decoded path with its query, so this one entry
    // checks both the agent and the trimmed query.
    QVERIFY(m_server.http().requests().contains(QStringLiteral("Quindrelo/test /search/shows?q=harbour")));
}

void TestLookupClient::searchWithNoResultIsAnEmptyList()
{
    TvmazeClient client(settings());
    // An empty result still ends in searched with an empty list, not in failed.
    const Outcome outcome = run(client, [&] { client.search(QStringLiteral("nothing at all")); });
    QVERIFY(outcome.failure.isEmpty());
    QVERIFY(outcome.found.isEmpty());
}

void TestLookupClient::detailsBringEpisodesAndAlternativeTitles()
{
    TvmazeClient client(settings());
    const Outcome outcome = run(client, [&] { client.fetchDetails(101); });
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure.in(3)));
    QCOMPARE(outcome.details.id, 101);
    QVERIFY(outcome.details.hasDetails);
    // The record keeps every episode of the answer, specials and unaired ones included; the
    // mapping test counts only 5 of this same show.
    QCOMPARE(outcome.details.episodes.size(), 9);
    // The alternative titles come from a second request (/shows/101/akas), and the first of them
    // is the German one.
    QCOMPARE(outcome.details.akas.size(), 4);
    QCOMPARE(outcome.details.akas.at(0).countryCode, QStringLiteral("DE"));
}

void TestLookupClient::detailsOfAShowWithoutAlternativeTitles()
{
    TvmazeClient client(settings());
    const Outcome outcome = run(client, [&] { client.fetchDetails(102); });
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure.in(3)));
    QCOMPARE(outcome.details.name, QStringLiteral("Harbour Street"));
    QVERIFY(outcome.details.akas.isEmpty());
}

void TestLookupClient::tooManyRequestsIsWaitedOutAndSaid_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("times");
    QTest::addColumn<QList<int>>("waits");
    // headers are added to each 429 answer, times is how many requests get the 429 before the real
    // answer, and waits lists the seconds announced.
    QTest::newRow("with Retry-After, once") << QByteArray("Retry-After: 1\r\n") << 1 << QList<int>{1};
    // A Retry-After of an hour is announced as 1 s under these settings, so the client never waits
    // as long as the server asks.
    QTest::newRow("a long Retry-After is shortened") << QByteArray("Retry-After: 3600\r\n") << 1 << QList<int>{1};
    // Without the header each of the two 429s still gets a 1 s wait.
    QTest::newRow("without Retry-After, twice") << QByteArray() << 2 << QList<int>{1, 1};
}

void TestLookupClient::tooManyRequestsIsWaitedOutAndSaid()
{
    QFETCH(QByteArray, headers);
    QFETCH(int, times);
    QFETCH(QList<int>, waits);
    m_server.http().answerStatus(QStringLiteral("/search/shows?q=harbour"), 429, headers, times);
    TvmazeClient client(settings());
    const Outcome outcome = run(client, [&] { client.search(QStringLiteral("harbour")); });
    // Called before any check, because a failing QVERIFY returns at once and would skip it.
    m_server.http().stallNothing();
    QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure.in(3)));
    QCOMPARE(outcome.found.size(), 3);
    QCOMPARE(outcome.waits, waits);
    // This checks the English wording of LookupWaiting with the database name and 1 s filled in,
    // apart from the client.
    QCOMPARE(ProgramText("LookupWaiting", {ProgramText::verbatim("TVmaze"), ProgramText::verbatim("1")}).in(3),
             QStringLiteral("TVmaze asks us to slow down: trying again in 1 s…"));
}

void TestLookupClient::tooManyRequestsWithoutEndFails()
{
    // Armed for 100 answers, more than the client will retry; a Retry-After of 0 keeps each wait
    // short.
    m_server.http().answerStatus(QStringLiteral("/shows/101/akas"), 429, QByteArray("Retry-After: 0\r\n"), 100);
    TvmazeClient client(settings());
    const Outcome outcome = run(client, [&] { client.fetchDetails(101); });
    m_server.http().stallNothing();
    QCOMPARE(outcome.failure.name(), QStringLiteral("LookupTooManyRequests"));
    // One wait is announced per retry, and when the retries run out the call fails without any
    // details.
    QCOMPARE(outcome.waits.size(), client.settings().retries);
    QCOMPARE(outcome.details.id, 0);
}

void TestLookupClient::failuresAreWorded_data()
{
    // An empty trouble leaves the server alone; the query itself picks the case, since "broken" is
    // served malformed and "unknown path" has no answer at all.
    QTest::addColumn<QString>("trouble"); // stall, 500, closed or nothing
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("english");

    QTest::newRow("a time-out") << "stall" << "harbour" << "LookupTimedOut" << "TVmaze did not answer within 5 seconds.";
    QTest::newRow("an error 500") << "500" << "harbour" << "LookupServerError" << "TVmaze answered with an error (500 Status).";
    QTest::newRow("malformed JSON") << "" << "broken" << "LookupAnswerMalformed" << "The answer of TVmaze could not be read: ";
    QTest::newRow("a 404 for a search") << "" << "unknown path" << "LookupServerError" << "TVmaze answered with an error (404 Not Found).";
    QTest::newRow("nobody listening") << "closed" << "harbour" << "LookupUnreachable" << "TVmaze could not be reached: ";
}

void TestLookupClient::failuresAreWorded()
{
    QFETCH(QString, trouble);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, english);

    LookupSettings chosen = settings();
    const QString path = QStringLiteral("/search/shows?q=") + name;
    if (trouble == QLatin1String("stall"))
        m_server.http().stall(path);
    else if (trouble == QLatin1String("500"))
        m_server.http().answerStatus(path, 500);
    else if (trouble == QLatin1String("closed"))
        chosen.base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedLoopbackPort()));
    if (trouble == QLatin1String("stall"))
        chosen.silenceMs = chosen.deadlineMs; // the whole request's deadline, however the silence goes
    TvmazeClient client(chosen);
    const Outcome outcome = run(client, [&] { client.search(name); });
    m_server.http().stallNothing();
    QCOMPARE(outcome.failure.name(), message);
    // Only a prefix is compared, because the malformed and unreachable messages go on with a
    // varying detail.
    QVERIFY2(outcome.failure.in(3).startsWith(english), qPrintable(outcome.failure.in(3)));
    QVERIFY(outcome.found.isEmpty());
    // Worded in every language, with the database's name in it.
    for (int language = 1; language <= 6; ++language) {
        // Languages 1 to 6 must all name TVmaze, and none may show a raw message name, all of
        // which contain "Lookup".
        const QString text = outcome.failure.in(language);
        QVERIFY2(text.contains(QLatin1String("TVmaze")) && !text.contains(QLatin1String("Lookup")), qPrintable(text));
    }
}

void TestLookupClient::postersComeSideBySide()
{
    TvmazeClient client(settings());
    QSignalSpy fetched(&client, &ShowSource::pictureFetched);
    // Both fetches start before either ends; the int tag (1 or 3) says which poster each
    // pictureFetched carries.
    client.fetchPicture(m_server.base().resolved(QUrl(QStringLiteral("/posters/101-medium.png"))), 1);
    client.fetchPicture(m_server.base().resolved(QUrl(QStringLiteral("/posters/103-medium.png"))), 3);
    QTRY_COMPARE_WITH_TIMEOUT(fetched.size(), 2, 10000);
    QMap<int, QSize> sizes;
    // Sizes are keyed by tag, so the order the answers arrive in does not matter.
    for (const QList<QVariant> &signal : fetched)
        sizes.insert(signal.at(0).toInt(), QImage::fromData(signal.at(1).toByteArray()).size());
    QCOMPARE(sizes.value(1), QSize(210, 295));
    QCOMPARE(sizes.value(3), QSize(60, 90));
}

void TestLookupClient::badPostersAreWorded_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("6 MB") << "/posters/huge.png" << "LookupPosterTooLarge";
    QTest::newRow("cut short") << "/posters/truncated.jpg" << "LookupPosterCutShort";
    // A poster path with no answer ends in the server's 404, worded as LookupServerError.
    QTest::newRow("missing") << "/posters/none.png" << "LookupServerError";
}

void TestLookupClient::badPostersAreWorded()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    TvmazeClient client(settings());
    const Outcome outcome = run(client, [&] { client.fetchPicture(m_server.base().resolved(QUrl(path)), 7); });
    ProgramText failure = outcome.failure;
    // The client may deliver a bad poster as if it were whole; posterBitmap then throws a
    // LookupError, so a refusal counts whether it comes from the client or from decoding.
    if (failure.isEmpty()) {
        try {
            posterBitmap(outcome.picture);
        } catch (const LookupError &error) {
            failure = error.text();
        }
    }
    QCOMPARE(failure.name(), message);
}

void TestLookupClient::aNewSearchReplacesTheOneRunning()
{
    // The "broken" search gets no answer, so it is still running when the "harbour" search starts.
    m_server.http().stall(QStringLiteral("/search/shows?q=broken"));
    TvmazeClient client(settings());
    QSignalSpy failed(&client, &ShowSource::failed);
    const Outcome outcome = run(client, [&] {
        client.search(QStringLiteral("broken"));
        client.search(QStringLiteral("harbour"));
    });
    m_server.http().stallNothing();
    // The loop ends on harbour's three results, and the replaced search never reports a failure.
    QCOMPARE(outcome.found.size(), 3);
    QCOMPARE(failed.size(), 0);
}

void TestLookupClient::theEnvironmentPointsTheBuildElsewhere()
{
    // forThisBuild reads this variable; unsetting it right afterwards lets the second forThisBuild
    // fall back to api.tvmaze.com.
    qputenv("QUINDRELO_LOOKUP_URL", m_server.base().toString().toUtf8());
    const LookupSettings fromEnvironment = LookupSettings::forThisBuild();
    qunsetenv("QUINDRELO_LOOKUP_URL");
    QCOMPARE(fromEnvironment.base, m_server.base());
    QVERIFY(fromEnvironment.agent.startsWith(QLatin1String("Quindrelo/")));
    // "Quindrelo/" alone is 10 characters, so the agent must carry something after the slash.
    QVERIFY(fromEnvironment.agent.size() > 10);
    QCOMPARE(LookupSettings::forThisBuild().base.host(), QStringLiteral("api.tvmaze.com"));

    TvmazeClient client(fromEnvironment);
    const Outcome outcome = run(client, [&] { client.search(QStringLiteral("harbour")); });
    QCOMPARE(outcome.found.size(), 3);
    // The last logged request came from this client, so it shows the agent the build sends.
    QVERIFY(m_server.http().requests().last().startsWith(fromEnvironment.agent + QLatin1Char(' ')));
}

QTEST_MAIN(TestLookupClient)
#include "tst_lookupclient.moc"
