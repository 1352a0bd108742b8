/*
 * These tests cover the check for new episodes over catalogue series linked to shows on the
 * loopback lookup server. checkNow takes the settings, each series with its stored season and
 * episode counts and its last check, and the moment of the check. It returns one row per series,
 * the new check per series key, and the number of calls it made. A series never checked has its
 * show fetched directly. For series checked before, one updates request is made first, and only
 * the shows it names as changed since the last check are fetched. Further tests cover the
 * asynchronous WhatsNewCheck with its progress and cancel, and how checks are kept in a
 * catalogue's link table.
 */
#include "LookupServer.h"
#include "lookup/WhatsNew.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace lookup;

namespace {

// The moment every check here is made.
const QDateTime Now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

// Short names for the server's helpers that build a show answer, a season and a show's request
// path.
constexpr auto season = &LookupServer::season;
constexpr auto show = &LookupServer::show;
constexpr auto showRequest = &LookupServer::showRequest;

// The fifth member of a Check is a date, the next air date, as the Check built in
// checksKeptWithLinksOfOlderCatalogues shows. Left empty here, it means no next episode is known.
SeriesLinks::Check checked(const QDateTime &at, int seasons, int episodes, const QString &status = QStringLiteral("Running"))
{
    return SeriesLinks::Check{at, seasons, episodes, status, {}};
}

} // namespace

class TestWhatsNew : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showAgainstStoredCounts_data();
    void showAgainstStoredCounts();
    void failedShowsAreReportedAndTheOthersShown();
    void onlyChangedShowsAreFetched();
    void updatesUnreachableFailsTheCheck();
    void cancelEndsWithoutResult();
    void checksKeptWithLinksOfOlderCatalogues();
    void baseAddressEndingInASlash();

private:
    LookupSettings settings()
    {
        LookupSettings chosen = LookupServer::clientSettings(m_server.base());
        chosen.windowMs = 100; // the limit's shape, without the test waiting seconds for it
        return chosen;
    }
    // This counts the server's whole log, which grows across slots, so slots compare differences
    // taken before and after a check.
    int requestCount() { return int(m_server.http().requests().size()); }

    // The server is shared by every slot, and answers registered in one slot stay registered. The
    // slots therefore use separate show ids (1–5, 601–603, 700s, 801, 2000–2999) so their answers
    // cannot collide.
    LookupServer m_server;
};

void TestWhatsNew::initTestCase()
{
    QVERIFY(m_server.begin());
}

// Every row's series stores 2 seasons and 20 episodes; the columns give the show's answer and the
// figures expected back.
void TestWhatsNew::showAgainstStoredCounts_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("lastStatus"); // empty: never checked
    QTest::addColumn<int>("seasons");
    QTest::addColumn<int>("episodes");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<bool>("news");

    const QDate y2023(2023, 1, 2);
    const QDate y2024(2024, 1, 1);
    QTest::newRow("no news") << show(1, QStringLiteral("Running"), {season(1, 10, y2023), season(2, 10, y2024)}) << QString() << 2 << 20
                             << QDate() << false;
    // The expected figures fit one episode a week from 5 May. The episodes of 5, 12, 19 and 26 May
    // have aired by 1 June, giving 20 + 4 = 24, with the next one on 2 June.
    QTest::newRow("a new season, partly aired")
        << show(2, QStringLiteral("Running"), {season(1, 10, y2023), season(2, 10, y2024), season(3, 8, QDate(2025, 5, 5))}) << QString() << 3
        << 24 << QDate(2025, 6, 2) << true;
    // The season count is unchanged, but 13 episodes in season 2 make 23 against the stored 20,
    // which is news.
    QTest::newRow("episodes added mid-season")
        << show(3, QStringLiteral("Running"), {season(1, 10, y2023), season(2, 13, y2024)}) << QString() << 2 << 23 << QDate() << true;
    // The counts match, but the status has gone from "Running" to "Ended" since the last check,
    // which alone is news.
    QTest::newRow("ended since the last check") << show(4, QStringLiteral("Ended"), {season(1, 10, y2023), season(2, 10, y2024)})
                                                << QStringLiteral("Running") << 2 << 20 << QDate() << true;
    // Seasons numbered 2023 and 2024 still count as 2 seasons, so the count follows the number of
    // seasons, not the highest season number.
    QTest::newRow("seasons numbered by year") << show(5, QStringLiteral("Running"), {season(2023, 10, y2023), season(2024, 10, y2024)})
                                              << QString() << 2 << 20 << QDate() << false;
}

void TestWhatsNew::showAgainstStoredCounts()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, lastStatus);
    // The id is read back from the built answer, so the registered request path matches the show
    // the series links to.
    const qint64 id = QJsonDocument::fromJson(answer).object().value(QStringLiteral("id")).toInteger();
    m_server.answer(showRequest(id), answer);
    // The series key is 10 + id, so each row has a key of its own in the result's checks.
    WatchedSeries series{10 + id, QStringLiteral("Series"), id, 2, 20, {}};
    if (!lastStatus.isEmpty()) {
        series.last = checked(Now.addDays(-3), 2, 20, lastStatus);
        // The window asked for follows from how old the last check is. It is "week" for the
        // three-day-old check here, and "day" and "month" for the three-hour and twenty-day checks
        // below. The show's stamp of a day ago falls after the last check, so the show is fetched:
        // 2 calls against 1 without a last check.
        m_server.answer(QStringLiteral("/updates/shows?since=week"), QJsonDocument(QJsonObject{{QString::number(id), Now.addDays(-1).toSecsSinceEpoch()}}).toJson());
    }

    const int before = requestCount();
    const WhatsNewResult result = checkNow(settings(), {series}, Now);
    QCOMPARE(result.calls, lastStatus.isEmpty() ? 1 : 2);
    QCOMPARE(requestCount() - before, result.calls);
    QCOMPARE(result.rows.size(), 1);
    const WhatsNewRow &row = result.rows.first();
    QVERIFY(!row.failure);
    QVERIFY(row.available);
    QTEST(row.available->seasons, "seasons");
    QTEST(row.available->episodes, "episodes");
    QTEST(row.available->nextAirdate, "next");
    QTEST(row.hasNews(), "news");
    QCOMPARE(row.storedEpisodes, 20); // the check itself changes nothing
    // The kept check holds the same figures as the row shows, stamped with the moment of this
    // check.
    QCOMPARE(result.checks.value(series.pk), *row.available);
    QCOMPARE(result.checks.value(series.pk).at, Now);
}

void TestWhatsNew::failedShowsAreReportedAndTheOthersShown()
{
    // 602 is gone from the source (404); 603 is answered "too many requests" once, waited out.
    const QDate first(2024, 1, 1);
    m_server.answer(showRequest(601), show(601, QStringLiteral("Running"), {season(1, 6, first)}));
    m_server.answer(showRequest(603), show(603, QStringLiteral("Running"), {season(1, 8, first)}));
    // The 429 is given once (the last argument, 1), with a Retry-After of 0, so the retry follows
    // at once and Gamma still arrives.
    m_server.http().answerStatus(showRequest(603), 429, QByteArray("Retry-After: 0\r\n"), 1);
    // None of the three series has a last check, so all three shows are asked for directly,
    // without an updates request.
    const QList<WatchedSeries> series = {{1, QStringLiteral("Alpha"), 601, 1, 6, {}},
                                         {2, QStringLiteral("Beta"), 602, 1, 6, {}},
                                         {3, QStringLiteral("Gamma"), 603, 1, 6, {}}};
    const WhatsNewResult result = checkNow(settings(), series, Now);
    m_server.http().stallNothing();

    QCOMPARE(result.rows.size(), 3);
    // Rows with news come first, then rows without news, and the failed show last.
    QCOMPARE(result.rows.at(0).name, QStringLiteral("Gamma")); // news first
    QCOMPARE(result.rows.at(0).available->episodes, 8);
    QCOMPARE(result.rows.at(1).name, QStringLiteral("Alpha"));
    QVERIFY(!result.rows.at(1).hasNews());
    QCOMPARE(result.rows.at(2).name, QStringLiteral("Beta"));
    QVERIFY(!result.rows.at(2).available);
    QCOMPARE(result.rows.at(2).failure->name(), QStringLiteral("WhatsNewShowGone"));
    QVERIFY(result.checks.contains(2)); // a failed show's last check forgotten: asked for again next time
    QVERIFY(!result.checks.value(2).at.isValid());
    // Only Gamma counts as news; Alpha is unchanged and Beta failed.
    QCOMPARE(result.withNews(), 1);
}

void TestWhatsNew::onlyChangedShowsAreFetched()
{
    // 1,000 linked series checked three hours ago; the updates say 20 of their shows changed since.
    const QDateTime last = Now.addSecs(-3 * 3600);
    QList<WatchedSeries> series;
    QJsonObject updates;
    for (int i = 0; i < 1000; ++i) {
        const qint64 id = 2000 + i;
        series << WatchedSeries{i + 1, QStringLiteral("Series %1").arg(i, 4, 10, QLatin1Char('0')), id, 1, 10, checked(last, 1, 10)};
        // i % 50 == 7 picks i = 7, 57, …, 957, which makes 20 changed shows.
        const bool changed = i % 50 == 7;
        // A changed show is stamped one hour ago, after the last check; an unchanged one is
        // stamped two days before it, so the updates list alone rules out its fetch.
        updates.insert(QString::number(id), (changed ? Now.addSecs(-3600) : last.addDays(-2)).toSecsSinceEpoch());
        if (changed)
            m_server.answer(showRequest(id), show(id, QStringLiteral("Running"), {season(1, 12, QDate(2025, 1, 6))}));
    }
    updates.insert(QStringLiteral("999999"), Now.toSecsSinceEpoch()); // a show no series links to
    m_server.answer(QStringLiteral("/updates/shows?since=day"), QJsonDocument(updates).toJson(QJsonDocument::Compact));

    int before = requestCount();
    const WhatsNewResult result = checkNow(settings(), series, Now);
    // 21 calls: the updates request plus the 20 changed shows.
    QCOMPARE(result.calls, 21);
    QCOMPARE(requestCount() - before, 21);
    QCOMPARE(result.rows.size(), 1000);
    QCOMPARE(result.withNews(), 20);
    // With news sorted first, rows 0–19 are the changed shows and row 20 is the first unchanged
    // one.
    QCOMPARE(result.rows.at(0).available->episodes, 12);
    QCOMPARE(result.rows.at(20).available->episodes, 10); // unchanged: as last checked
    QCOMPARE(result.checks.size(), 1000);

    // Right after, with the checks kept: one call.
    for (WatchedSeries &one : series)
        one.last = result.checks.value(one.pk);
    before = requestCount();
    // A minute later, every changed stamp (an hour before Now) is older than the new checks, so
    // only the updates request is made.
    const WhatsNewResult again = checkNow(settings(), series, Now.addSecs(60));
    QCOMPARE(again.calls, 1);
    QCOMPARE(requestCount() - before, 1);
    QCOMPARE(again.withNews(), 20); // news until the user brings the counts up to date
}

void TestWhatsNew::updatesUnreachableFailsTheCheck()
{
    // A 500 on the updates request fails the whole check with a LookupError named
    // "LookupServerError", rather than giving rows with a failure each.
    m_server.http().answerStatus(QStringLiteral("/updates/shows?since=month"), 500);
    // A last check twenty days old makes the check ask for the month's updates.
    const QList<WatchedSeries> series = {{1, QStringLiteral("Alpha"), 601, 1, 6, checked(Now.addDays(-20), 1, 6)}};
    try {
        checkNow(settings(), series, Now);
        QFAIL("the check should have failed");
    } catch (const LookupError &error) {
        QCOMPARE(error.text().name(), QStringLiteral("LookupServerError"));
    }
    m_server.http().stallNothing();

    // A first check has no updates to ask for: when not one show can be had, the check fails the same way.
    LookupSettings unreachable = settings();
    // The base points at an address the test server does not serve, so no show can be fetched.
    unreachable.base = QUrl(QStringLiteral("http://127.0.0.1:9"));
    const QList<WatchedSeries> firstTime = {{1, QStringLiteral("Alpha"), 601, 1, 6, {}}, {2, QStringLiteral("Beta"), 602, 1, 6, {}}};
    try {
        checkNow(unreachable, firstTime, Now);
        QFAIL("the first check should have failed");
    } catch (const LookupError &) {
    }
}

void TestWhatsNew::cancelEndsWithoutResult()
{
    const QDate first(2024, 1, 1);
    QList<WatchedSeries> series;
    for (int i = 0; i < 5; ++i) {
        m_server.answer(showRequest(700 + i), show(700 + i, QStringLiteral("Running"), {season(1, 6, first)}));
        series << WatchedSeries{i + 1, QStringLiteral("S%1").arg(i), 700 + i, 1, 5, {}};
    }
    WhatsNewCheck check(settings());
    // Both spies connect before the cancelling lambda, so the progress spy records the emission of
    // 2 before cancel runs.
    QSignalSpy finished(&check, &WhatsNewCheck::finished);
    QSignalSpy progress(&check, &WhatsNewCheck::progress);
    // The check object is the context, so the connection ends with the object.
    connect(&check, &WhatsNewCheck::progress, &check, [&](int done) {
        if (done == 2)
            check.cancel();
    });
    const int before = requestCount();
    check.start(series, Now);
    // QTRY_COMPARE runs the event loop until three progress signals (0, 1, 2) have arrived or it
    // times out.
    QTRY_COMPARE(progress.size(), 3); // 0, 1, 2 of 5
    // Whatever was under way is gone: a later check on the same object still works.
    QCOMPARE(requestCount() - before, 2);
    QVERIFY(finished.isEmpty());
    // After the cancel the same object is started again with one series, and this time it must
    // finish.
    check.start(series.mid(0, 1), Now);
    QTRY_COMPARE(finished.size(), 1);
}

void TestWhatsNew::checksKeptWithLinksOfOlderCatalogues()
{
    // A named connection keeps this in-memory database from replacing the default connection.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("links"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    QVERIFY(db.open());
    QSqlQuery query(db);
    // The link table as catalogues had it before checks were kept.
    QVERIFY(query.exec(QStringLiteral("create table serie (PK integer primary key)")));
    QVERIFY(query.exec(QStringLiteral("create table serie_link (PK INTEGER PRIMARY KEY, source VARCHAR(20) NOT NULL, show_id INTEGER NOT "
                                      "NULL, address TEXT, looked_up TEXT)")));
    QVERIFY(query.exec(QStringLiteral("insert into serie_link values (1, 'TVmaze', 101, null, '2024-02-03')")));
    // Without the check columns, reading the checks gives an empty hash rather than an error.
    QVERIFY(SeriesLinks::checks(db).isEmpty());

    SeriesLinks::Check check{Now, 3, 24, QStringLiteral("Ended"), QDate(2025, 7, 1)};
    // Only series with a link row are written, so the check for series 2 is dropped and one check
    // is kept.
    SeriesLinks::storeChecks(db, {{1, check}, {2, check}}); // series 2 has no link: left out
    const QHash<qint64, SeriesLinks::Check> kept = SeriesLinks::checks(db);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.value(1), check);
    // Storing the checks leaves the link's own show id unchanged.
    QCOMPARE(SeriesLinks::find(db, 1)->showId, 101); // the link itself as it was
    // The second store runs with the columns already added, and it overwrites the kept check for
    // series 1.
    SeriesLinks::storeChecks(db, {{1, checked(Now.addDays(1), 1, 2)}}); // columns already there
    QCOMPARE(SeriesLinks::checks(db).value(1).episodes, 2);
    // A default Check clears the kept check; a cleared one is not returned at all, so the hash is
    // empty.
    SeriesLinks::storeChecks(db, {{1, SeriesLinks::Check{}}}); // forgotten
    QVERIFY(SeriesLinks::checks(db).isEmpty());
}

void TestWhatsNew::baseAddressEndingInASlash()
{
    // QUINDRELO_LOOKUP_URL given as "http://host/": the check asks the same paths as without the
    // slash, as the lookup does.
    const QDate first(2024, 1, 1);
    m_server.answer(showRequest(801), show(801, QStringLiteral("Running"), {season(1, 7, first)}));
    m_server.answer(QStringLiteral("/updates/shows?since=day"),
                    QJsonDocument(QJsonObject{{QStringLiteral("801"), Now.addSecs(-600).toSecsSinceEpoch()}}).toJson());
    LookupSettings slashed = settings();
    // Only the path gains the trailing slash; host and port stay as the server gave them.
    slashed.base.setPath(slashed.base.path() + QLatin1Char('/'));
    const QList<WatchedSeries> series = {{81, QStringLiteral("Slashed"), 801, 1, 6, checked(Now.addSecs(-3600), 1, 6)}};
    WhatsNewResult result;
    try {
        result = checkNow(slashed, series, Now);
    } catch (const LookupError &error) {
        // The error's text in English is reported as the failure, so the log says which call went
        // wrong.
        QFAIL(qPrintable(error.text().in(ProgramText::English)));
    }
    // Both registered paths were answered: the updates request and show 801's details.
    QCOMPARE(result.calls, 2);
    QCOMPARE(result.rows.size(), 1);
    QVERIFY(!result.rows.first().failure);
    QVERIFY(result.rows.first().available);
    QCOMPARE(result.rows.first().available->episodes, 7);
    QVERIFY(result.rows.first().hasNews());
}

QTEST_GUILESS_MAIN(TestWhatsNew)
#include "tst_whatsnew.moc"
