#pragma once

#include "data/SeriesLinks.h"
#include "lookup/ShowSource.h"

#include <QDateTime>
#include <deque>
#include <QElapsedTimer>
#include <QHash>

#include <optional>

// What aired since a series was catalogued: its stored seasons and episodes against the show's
// aired seasons and regular episodes today, for every series linked to a TVmaze show. A check asks
// TVmaze which shows changed since the oldest earlier check (/updates/shows) and fetches only
// those, the shows never checked and the ones whose next episode has aired since; the others are
// read from the last check kept with the link.
namespace lookup {

// A series linked to a show, as the check needs it.
struct WatchedSeries
{
    qint64 pk = 0;
    QString name;
    qint64 showId = 0;
    int storedSeasons = 0;
    int storedEpisodes = 0;
    std::optional<SeriesLinks::Check> last; // the last check, none before the first
};

struct WhatsNewRow
{
    qint64 pk = 0;
    QString name;
    int storedSeasons = 0;
    int storedEpisodes = 0;
    std::optional<SeriesLinks::Check> available; // none when the show could not be fetched
    std::optional<ProgramText> failure;          // why, then
    bool statusChanged = false;                  // since the last check ("Running" to "Ended")

    bool hasNews() const;
};

struct WhatsNewResult
{
    QList<WhatsNewRow> rows;                 // rows with news first, then by name
    // To keep with the links, by series PK; a show that failed has a check without a time (its
    // last one forgotten, so that the next check asks for it again).
    QHash<qint64, SeriesLinks::Check> checks;
    int calls = 0;                           // requests made (a 429 waited out counts once)

    int withNews() const;
};

// The series of a catalogue linked to a TVmaze show, with their last checks; the others (not
// linked, or linked to another database) by PK and name in notLinked, when given.
QList<WatchedSeries> watchedSeries(const QSqlDatabase &series, QList<std::pair<qint64, QString>> *notLinked = nullptr);

// The show's state on `today` from its record with episodes.
SeriesLinks::Check stateOf(const ShowRecord &record, const QDateTime &now);

// One check in the background: one request at a time, at most callsPerWindow in windowMs.
// finished() or failed() comes once, never from inside start(); cancel() ends it silently.
class WhatsNewCheck : public QObject
{
    Q_OBJECT

public:
    explicit WhatsNewCheck(LookupSettings settings, QObject *parent = nullptr);
    ~WhatsNewCheck() override;

    void start(const QList<WatchedSeries> &series, const QDateTime &now = QDateTime::currentDateTimeUtc());
    void cancel();

signals:
    void progress(int done, int total);
    void waiting(int seconds);
    void finished(const lookup::WhatsNewResult &result);
    // The check as a whole failed: the updates could not be had, or not one of the shows asked
    // for (none of them gone): the source cannot be reached. Nothing is kept then.
    void failed(const ProgramText &why);

private:
    void askUpdates(const QString &period);
    void plan(const QHash<qint64, qint64> &updated, bool everything);
    void fetchNext();
    void whenAllowed(const std::function<void()> &call);
    LookupRequest *newRequest();
    void finish();

    LookupSettings m_settings;
    QNetworkAccessManager m_network;
    QPointer<LookupRequest> m_request;
    QTimer m_pause;
    std::deque<qint64> m_callTimes; // ms on m_clock of the recent calls
    QElapsedTimer m_clock;
    QList<WatchedSeries> m_series;
    QDateTime m_now;
    QList<qint64> m_toFetch; // show ids
    int m_fetched = 0;
    QHash<qint64, SeriesLinks::Check> m_shows;  // fetched, by show id
    QHash<qint64, ProgramText> m_showFailures;   // by show id
    int m_calls = 0;
    bool m_running = false; // false once cancelled: a signal under way goes no further
};

// The check run to its end in a local event loop (the command line). Throws LookupError.
WhatsNewResult checkNow(const LookupSettings &settings, const QList<WatchedSeries> &series,
                        const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace lookup
