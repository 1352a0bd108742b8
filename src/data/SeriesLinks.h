#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QUrl>

#include <optional>

class QSqlDatabase;

// Which show of an online show database a series was filled from: kept in a table of its own in
// the series database (serie_link), so that a later lookup or refresh goes straight to the show.
// The table serie keeps its columns; catalogues made before the lookup existed get the table the
// first time a link is stored (created in the same transaction as the link), and read as having
// no links until then. A series deleted takes its link with it (a trigger of the table's).
namespace SeriesLinks {

struct Link
{
    QString source;   // the database's name: "TVmaze", "TMDB"
    qint64 showId = 0; // the show's id there
    QUrl address;     // the show's page for people
    QDate lookedUp;   // when the series was filled from it

    bool operator==(const Link &other) const = default;
};

inline constexpr int LongestSource = 20;

// The table and its trigger, for a database that has neither (harmless when it has them).
QStringList tableStatements();
bool hasTable(const QSqlDatabase &series);

// The link of series pk; none when it has none (or the catalogue has no table yet).
std::optional<Link> find(const QSqlDatabase &series, qint64 pk);
// Every link, by the series's PK.
QHash<qint64, Link> all(const QSqlDatabase &series);
// Stores (or replaces) the link of series pk, creating the table when the catalogue has none. Runs
// inside the caller's transaction when there is one. Throws UserError.
void store(const QSqlDatabase &series, qint64 pk, const Link &link);
// The same for many links in a row (an import): the table made and the statement prepared once.
class Writer
{
public:
    // Creates the table when the catalogue has none. Throws UserError.
    explicit Writer(const QSqlDatabase &series);
    // Throws UserError.
    void store(qint64 pk, const Link &link);

private:
    QSqlQuery m_insert;
};
// What the show looked like at the last check for news: when it was made (UTC) and the show's
// aired seasons and regular episodes, its status and next air date then. Kept beside the link in
// columns that catalogues from before the check get the first time one is stored.
struct Check
{
    QDateTime at;
    int seasons = 0;
    int episodes = 0;
    QString status;
    QDate nextAirdate;

    bool operator==(const Check &other) const = default;
};

// The last check of every linked series that has one, by the series's PK.
QHash<qint64, Check> checks(const QSqlDatabase &series);
// Stores the checks of linked series (a series without a link is left out); a check without a
// time forgets the last one, so that the next check fetches the show whatever changed. Runs
// inside the caller's transaction when there is one. Throws UserError.
void storeChecks(const QSqlDatabase &series, const QHash<qint64, Check> &checks);

// Whether a link's values can be stored: a source name, a positive id, an http(s) address or none.
bool isValid(const Link &link);

} // namespace SeriesLinks
