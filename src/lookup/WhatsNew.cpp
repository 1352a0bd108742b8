/*
 * Runs the what's-new check for series linked to TVmaze shows. watchedSeries joins the catalogue
 * rows with their links and last checks. WhatsNewCheck::start finds the oldest earlier check and
 * either asks /updates/shows for a span covering it or goes straight to planning every show. plan
 * picks the show ids to fetch, and fetchNext fetches them one by one, each through the whenAllowed
 * throttle. finish then builds the rows and the checks to keep; m_running stops any callback still
 * under way after cancel, and checkNow drives the same steps in a local event loop.
 */
#include "lookup/WhatsNew.h"

#include "lookup/ShowMapping.h"
#include "lookup/TvmazeJson.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace lookup {

namespace {

const QString Source = QStringLiteral("TVmaze");
constexpr qint64 LargestUpdates = 16 * 1024 * 1024; // every show of the database, with a week's span
constexpr qint64 LargestShow = 8 * 1024 * 1024;

// The span of /updates/shows that covers an earlier check, or none when it is older than all.
QString periodCovering(const QDateTime &oldest, const QDateTime &now)
{
    // Example: an oldest check three days back gives 259200 seconds, over one day but within a
    // week, so "week"; exactly 86400 seconds still gives "day", and more than 30 days gives the
    // empty text.
    const qint64 seconds = oldest.secsTo(now);
    if (seconds <= 24 * 3600)
        return QStringLiteral("day");
    if (seconds <= 7 * 24 * 3600)
        return QStringLiteral("week");
    if (seconds <= 30 * 24 * 3600)
        return QStringLiteral("month");
    return {};
}

} // namespace

bool WhatsNewRow::hasNews() const
{
    // Without an available state (fetch failed) there is never news; a status change alone counts
    // even when the counts are unchanged.
    return available && (available->seasons > storedSeasons || available->episodes > storedEpisodes || statusChanged);
}

int WhatsNewResult::withNews() const
{
    return int(std::count_if(rows.begin(), rows.end(), [](const WhatsNewRow &row) { return row.hasNews(); }));
}

QList<WatchedSeries> watchedSeries(const QSqlDatabase &series, QList<std::pair<qint64, QString>> *notLinked)
{
    const QHash<qint64, SeriesLinks::Link> links = SeriesLinks::all(series);
    const QHash<qint64, SeriesLinks::Check> checks = SeriesLinks::checks(series);
    QSqlQuery query(series);
    query.setForwardOnly(true);
    // Ordered by name then PK, so equal names keep a fixed order that the stable sort in finish
    // preserves.
    if (!query.exec(QStringLiteral("select PK, nome_serie, temporadas, episodios from serie order by nome_serie, PK")))
        throw UserError(ProgramText("CatalogueNotRead", {ProgramText::verbatim(query.lastError().text())}));
    QList<WatchedSeries> watched;
    while (query.next()) {
        const qint64 pk = query.value(0).toLongLong();
        const QString name = query.value(1).toString();
        const auto link = links.constFind(pk);
        // A series whose link names another source is treated as not linked.
        if (link == links.constEnd() || link->source != Source) {
            if (notLinked)
                *notLinked << std::pair(pk, name);
            continue;
        }
        // Column 2 is the stored season count and column 3 the stored episode count; last stays
        // empty unless a check is kept for this PK.
        WatchedSeries one{pk, name, link->showId, query.value(2).toInt(), query.value(3).toInt(), {}};
        if (checks.contains(pk))
            one.last = checks.value(pk);
        watched << one;
    }
    return watched;
}

SeriesLinks::Check stateOf(const ShowRecord &record, const QDateTime &now)
{
    const QDate today = now.date();
    const EpisodeCount aired = countEpisodes(record.episodes, today);
    SeriesLinks::Check state{now, aired.seasons, aired.episodes, record.status, {}};
    // The first regular episode still to air.
    for (const EpisodeEntry &episode : record.episodes) {
        // Keeps the earliest valid airdate strictly after today among regular episodes;
        // nextAirdate stays invalid when none is announced.
        if (episode.regular && episode.airdate.isValid() && episode.airdate > today
            && (!state.nextAirdate.isValid() || episode.airdate < state.nextAirdate))
            state.nextAirdate = episode.airdate;
    }
    return state;
}

WhatsNewCheck::WhatsNewCheck(LookupSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
    // Single shot: each whenAllowed schedules exactly one run of its call.
    m_pause.setSingleShot(true);
    m_clock.start();
}

WhatsNewCheck::~WhatsNewCheck()
{
    cancel();
}

void WhatsNewCheck::cancel()
{
    m_running = false;
    m_pause.stop();
    // Dropping the connection also drops a call still waiting on the timer.
    m_pause.disconnect();
    if (m_request) {
        m_request->abort();
        m_request->deleteLater();
    }
    m_toFetch.clear();
}

LookupRequest *WhatsNewCheck::newRequest()
{
    // The old request is released once control returns to the event loop; m_request is a QPointer,
    // so it reads null after that.
    if (m_request)
        m_request->deleteLater();
    m_request = new LookupRequest(m_network, m_settings, Source, this);
    connect(m_request, &LookupRequest::waiting, this, &WhatsNewCheck::waiting);
    return m_request;
}

void WhatsNewCheck::whenAllowed(const std::function<void()> &call)
{
    // At most callsPerWindow calls in any windowMs: the next one waits for the oldest to leave it.
    const qint64 now = m_clock.elapsed();
    // Drops the calls that have left the window. Example with callsPerWindow 20 and windowMs
    // 10000: with 20 calls kept, the oldest at 3000 ms and now at 9000 ms, wait is 3000 + 10000 −
    // 9000 = 4000 ms.
    while (!m_callTimes.empty() && m_callTimes.front() <= now - m_settings.windowMs)
        m_callTimes.pop_front();
    const qint64 wait = qint64(m_callTimes.size()) < m_settings.callsPerWindow ? 0 : m_callTimes.front() + m_settings.windowMs - now;
    // Replaces any call still pending, so only the latest one runs.
    m_pause.disconnect();
    connect(&m_pause, &QTimer::timeout, this, [this, call] {
        // The time is recorded when the call runs, not when it was asked for.
        m_callTimes.push_back(m_clock.elapsed());
        ++m_calls;
        call();
    });
    m_pause.start(int(std::max<qint64>(wait, 0)));
}

void WhatsNewCheck::start(const QList<WatchedSeries> &series, const QDateTime &now)
{
    cancel();
    m_series = series;
    // Held in UTC, so m_now.date() in plan and stateOf is the UTC date.
    m_now = now.toUTC();
    m_shows.clear();
    m_showFailures.clear();
    m_fetched = 0;
    m_calls = 0;
    m_running = true;

    // The updates cover every earlier check when the oldest is within a month; a series never
    // checked is fetched whatever they say.
    std::optional<QDateTime> oldest;
    for (const WatchedSeries &one : m_series) {
        if (one.last && (!oldest || one.last->at < *oldest))
            oldest = one.last->at;
    }
    // Empty when no series has a last check or the oldest is over 30 days back; every show is then
    // fetched.
    const QString period = oldest ? periodCovering(*oldest, m_now) : QString();
    if (period.isEmpty())
        QTimer::singleShot(0, this, [this] { plan({}, true); });
    else
        askUpdates(period);
}

void WhatsNewCheck::askUpdates(const QString &period)
{
    whenAllowed([this, period] {
        LookupRequest *request = newRequest();
        connect(request, &LookupRequest::failed, this, [this](const ProgramText &why, int) { emit failed(why); });
        connect(request, &LookupRequest::finished, this, [this](const QByteArray &body) {
            const QJsonDocument parsed = QJsonDocument::fromJson(body);
            if (!parsed.isObject()) {
                emit failed(ProgramText("LookupAnswerMalformed", {ProgramText::verbatim(Source), ProgramText::verbatim(QStringLiteral("/updates/shows"))}));
                return;
            }
            QHash<qint64, qint64> updated;
            const QJsonObject object = parsed.object();
            // Each key is a show id mapped to its update time, compared in plan with seconds since
            // the epoch; a key that is not a number reads as 0.
            for (auto it = object.begin(); it != object.end(); ++it)
                updated.insert(it.key().toLongLong(), it.value().toInteger());
            plan(updated, false);
        });
        QUrl url = addressUnder(m_settings.base, QStringLiteral("/updates/shows"));
        url.setQuery(QStringLiteral("since=") + period);
        request->start(url, LargestUpdates);
    });
}

void WhatsNewCheck::plan(const QHash<qint64, qint64> &updated, bool everything)
{
    if (!m_running)
        return;
    QSet<qint64> chosen;
    for (const WatchedSeries &one : m_series) {
        // Stale when everything is asked for, when the series was never checked, when the show
        // updated at or after the last check, or when the next airdate recorded then has come. A
        // show absent from the updates reads as 0, so it is not stale on that ground.
        const bool stale = everything || !one.last || updated.value(one.showId, 0) >= one.last->at.toSecsSinceEpoch()
                           || (one.last->nextAirdate.isValid() && one.last->nextAirdate <= m_now.date());
        // A show linked to several series is fetched once.
        if (stale && !chosen.contains(one.showId)) {
            chosen.insert(one.showId);
            m_toFetch << one.showId;
        }
    }
    emit progress(0, int(m_toFetch.size()));
    fetchNext();
}

void WhatsNewCheck::fetchNext()
{
    if (!m_running)
        return;
    // m_fetched counts failures as well as successes, so an empty m_toFetch finishes at once.
    if (m_fetched == m_toFetch.size()) {
        finish();
        return;
    }
    const qint64 showId = m_toFetch.at(m_fetched);
    whenAllowed([this, showId] {
        LookupRequest *request = newRequest();
        auto done = [this] {
            ++m_fetched;
            emit progress(m_fetched, int(m_toFetch.size()));
            fetchNext();
        };
        connect(request, &LookupRequest::failed, this, [this, showId, done](const ProgramText &why, int status) {
            // A 404 means the show is gone; any other failure keeps the request's own reason.
            m_showFailures.insert(showId, status == 404 ? ProgramText("WhatsNewShowGone", {ProgramText::verbatim(Source)}) : why);
            done();
        });
        connect(request, &LookupRequest::finished, this, [this, showId, done](const QByteArray &body) {
            try {
                // A malformed answer becomes this show's failure, and the check still moves on to
                // the next show.
                m_shows.insert(showId, stateOf(TvmazeJson::parseShow(body), m_now));
            } catch (const LookupError &error) {
                m_showFailures.insert(showId, error.text());
            }
            done();
        });
        QUrl url = addressUnder(m_settings.base, QStringLiteral("/shows/%1").arg(showId));
        url.setQuery(QStringLiteral("embed[]=episodes"));
        request->start(url, LargestShow);
    });
}

void WhatsNewCheck::finish()
{
    // Not one show could be had, and not because it is gone: the source cannot be reached, which
    // fails the whole check as when the updates cannot be had (nothing to keep).
    if (m_shows.isEmpty()) {
        // With no show fetched, the first failure other than a gone show fails the whole check.
        // When every failure is a gone show, or nothing was fetched at all, the rows are still
        // built.
        for (const qint64 showId : std::as_const(m_toFetch)) {
            const ProgramText why = m_showFailures.value(showId);
            if (why.name() != QLatin1String("WhatsNewShowGone")) {
                m_running = false;
                emit failed(why);
                return;
            }
        }
    }
    WhatsNewResult result;
    result.calls = m_calls;
    for (const WatchedSeries &one : m_series) {
        WhatsNewRow row{one.pk, one.name, one.storedSeasons, one.storedEpisodes, {}, {}, false};
        if (m_shows.contains(one.showId)) {
            SeriesLinks::Check state = m_shows.value(one.showId);
            // Flagged only when an earlier status is known and differs, so a first check never
            // flags it.
            row.statusChanged = one.last && !one.last->status.isEmpty() && one.last->status != state.status;
            row.available = state;
            result.checks.insert(one.pk, state);
        } else if (m_showFailures.contains(one.showId)) {
            row.failure = m_showFailures.value(one.showId);
            // The kept check replaces the last one with an empty state.
            result.checks.insert(one.pk, SeriesLinks::Check{});
        } else if (one.last) {
            // Unchanged since the last check: the show is as it was, checked now.
            SeriesLinks::Check state = *one.last;
            state.at = m_now;
            row.available = state;
            result.checks.insert(one.pk, state);
        }
        result.rows << row;
    }
    m_running = false;
    // Rows with news come first, then rows in locale-aware name order; the stable sort keeps the
    // query's PK order among equal names.
    std::stable_sort(result.rows.begin(), result.rows.end(), [](const WhatsNewRow &a, const WhatsNewRow &b) {
        if (a.hasNews() != b.hasNews())
            return a.hasNews();
        return a.name.localeAwareCompare(b.name) < 0;
    });
    emit finished(result);
}

WhatsNewResult checkNow(const LookupSettings &settings, const QList<WatchedSeries> &series, const QDateTime &now)
{
    WhatsNewCheck check(settings);
    QEventLoop loop;
    WhatsNewResult result;
    std::optional<ProgramText> failure;
    // The loop is the context, so these connections go away with it.
    QObject::connect(&check, &WhatsNewCheck::finished, &loop, [&](const WhatsNewResult &done) {
        result = done;
        loop.quit();
    });
    QObject::connect(&check, &WhatsNewCheck::failed, &loop, [&](const ProgramText &why) {
        failure = why;
        loop.quit();
    });
    check.start(series, now);
    // Runs until finished or failed quits the loop; neither can come before exec, because start
    // defers every step.
    loop.exec();
    if (failure)
        throw LookupError(*failure);
    return result;
}

} // namespace lookup
