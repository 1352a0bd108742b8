/*
 * Reads and writes the serie_link rows through Qt SQL. Readers first check that the table
 * (hasTable) or its check columns (hasCheckColumns) exist, and return nothing when they are
 * missing. Writers create the table (Writer's constructor) or add the missing check columns before
 * writing. Any failed statement is thrown as a UserError that carries the driver's error text
 * under a program message name.
 */
#include "data/SeriesLinks.h"

#include "app/UserError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace SeriesLinks {

namespace {

UserError failed(const QSqlQuery &query, const char *name)
{
    return UserError(ProgramText(name, {ProgramText::verbatim(query.lastError().text())}));
}

// Reads four consecutive columns from `first` in the order of Columns. find passes 0, and all
// passes 1 because PK comes first. A NULL address gives an empty QUrl, and a NULL or malformed
// date gives an invalid QDate.
Link linkFrom(const QSqlQuery &query, int first)
{
    return Link{query.value(first).toString(), query.value(first + 1).toLongLong(),
                QUrl(query.value(first + 2).toString()), QDate::fromString(query.value(first + 3).toString(), Qt::ISODate)};
}

// This order must match linkFrom and the bind positions 1 to 4 in Writer.
const QString Columns = QStringLiteral("source, show_id, address, looked_up");

// Each entry is a column name and its type. storeChecks compares only the part before the blank
// with the existing column names.
const QStringList CheckColumns = {QStringLiteral("checked_at TEXT"), QStringLiteral("aired_seasons INTEGER"),
                                  QStringLiteral("aired_episodes INTEGER"), QStringLiteral("show_status TEXT"),
                                  QStringLiteral("next_airdate TEXT")};

QStringList columnsOf(const QSqlDatabase &series)
{
    QStringList names;
    QSqlQuery query(series);
    if (query.exec(QStringLiteral("pragma table_info(serie_link)"))) {
        while (query.next())
            names << query.value(1).toString();
    }
    return names;
}

bool hasCheckColumns(const QSqlDatabase &series)
{
    // The presence of checked_at is taken to mean the check columns are there.
    return columnsOf(series).contains(QStringLiteral("checked_at"));
}

} // namespace

QStringList tableStatements()
{
    // %1 is LongestSource, the same limit isValid checks. The trigger removes the link whose PK
    // equals the deleted series's PK.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS serie_link (\n"
                       "  PK INTEGER PRIMARY KEY,\n"
                       "  source VARCHAR(%1) NOT NULL CHECK (length(source) BETWEEN 1 AND %1),\n"
                       "  show_id INTEGER NOT NULL CHECK (show_id > 0),\n"
                       "  address TEXT,\n"
                       "  looked_up TEXT\n"
                       ")")
            .arg(LongestSource),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS serie_link_follows_serie AFTER DELETE ON serie\n"
                       "BEGIN DELETE FROM serie_link WHERE PK = old.PK; END"),
    };
}

bool hasTable(const QSqlDatabase &series)
{
    QSqlQuery query(series);
    // Any failure of the query counts as no table.
    return query.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = 'serie_link'")) && query.next()
           && query.value(0).toInt() > 0;
}

std::optional<Link> find(const QSqlDatabase &series, qint64 pk)
{
    // A catalogue without the table reads as having no link rather than failing.
    if (!hasTable(series))
        return std::nullopt;
    QSqlQuery query(series);
    query.prepare(QStringLiteral("select %1 from serie_link where PK = ?").arg(Columns));
    query.addBindValue(pk);
    if (!query.exec())
        throw failed(query, "CatalogueNotRead");
    if (!query.next())
        return std::nullopt;
    return linkFrom(query, 0);
}

QHash<qint64, Link> all(const QSqlDatabase &series)
{
    QHash<qint64, Link> links;
    if (!hasTable(series))
        return links;
    QSqlQuery query(series);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select PK, %1 from serie_link").arg(Columns)))
        throw failed(query, "CatalogueNotRead");
    while (query.next())
        links.insert(query.value(0).toLongLong(), linkFrom(query, 1));
    return links;
}

QHash<qint64, Check> checks(const QSqlDatabase &series)
{
    QHash<qint64, Check> found;
    if (!hasCheckColumns(series)) // a catalogue without the table has none of its columns either
        return found;
    QSqlQuery query(series);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select PK, checked_at, aired_seasons, aired_episodes, show_status, next_airdate from serie_link "
                                   "where checked_at is not null")))
        throw failed(query, "CatalogueNotRead");
    while (query.next()) {
        // NULL counts are read as 0.
        Check check{QDateTime::fromString(query.value(1).toString(), Qt::ISODate), query.value(2).toInt(), query.value(3).toInt(),
                    query.value(4).toString(), QDate::fromString(query.value(5).toString(), Qt::ISODate)};
        // A row whose time does not parse is left out.
        if (check.at.isValid())
            found.insert(query.value(0).toLongLong(), check);
    }
    return found;
}

void storeChecks(const QSqlDatabase &series, const QHash<qint64, Check> &checks)
{
    // With nothing to store or no table, no columns are added.
    if (checks.isEmpty() || !hasTable(series))
        return;
    QSqlQuery query(series);
    const QStringList present = columnsOf(series);
    for (const QString &column : CheckColumns) {
        // Only the missing columns are added, e.g. checked_at from "checked_at TEXT".
        if (!present.contains(column.section(QLatin1Char(' '), 0, 0))
            && !query.exec(QStringLiteral("alter table serie_link add column %1").arg(column)))
            throw failed(query, "CatalogueNotWritten");
    }
    // The statement is prepared after the columns are added, because SQLite rejects a statement
    // naming a column the table lacks. A PK with no link row updates nothing.
    query.prepare(QStringLiteral("update serie_link set checked_at = ?, aired_seasons = ?, aired_episodes = ?, show_status = ?, "
                                 "next_airdate = ? where PK = ?"));
    for (auto it = checks.begin(); it != checks.end(); ++it) {
        const Check &check = it.value();
        // An invalid time is stored as NULL. checks skips such rows, which is how a check is
        // forgotten.
        query.addBindValue(check.at.isValid() ? QVariant(check.at.toUTC().toString(Qt::ISODate)) : QVariant());
        query.addBindValue(check.seasons);
        query.addBindValue(check.episodes);
        query.addBindValue(check.status);
        query.addBindValue(check.nextAirdate.isValid() ? QVariant(check.nextAirdate.toString(Qt::ISODate)) : QVariant());
        query.addBindValue(it.key());
        if (!query.exec())
            throw failed(query, "CatalogueNotWritten");
    }
}

bool isValid(const Link &link)
{
    const QString scheme = link.address.scheme().toLower();
    // The scheme is compared in lower case, so "HTTPS" passes. For example, a source of 21
    // characters or a showId of 0 is invalid.
    return !link.source.isEmpty() && link.source.size() <= LongestSource && link.showId > 0
           && (link.address.isEmpty() || (link.address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))));
}

void store(const QSqlDatabase &series, qint64 pk, const Link &link)
{
    // A Writer is built per call, so the table statements and the prepare run every time.
    Writer(series).store(pk, link);
}

Writer::Writer(const QSqlDatabase &series)
    : m_insert(series)
{
    // The table must exist before the insert that names it can be prepared. IF NOT EXISTS makes
    // running these again harmless.
    for (const QString &statement : tableStatements()) {
        if (!m_insert.exec(statement))
            throw failed(m_insert, "CatalogueNotWritten");
    }
    // "insert or replace" keyed on PK means storing the same pk again replaces its row.
    m_insert.prepare(QStringLiteral("insert or replace into serie_link (PK, %1) values (?, ?, ?, ?, ?)").arg(Columns));
}

void Writer::store(qint64 pk, const Link &link)
{
    m_insert.bindValue(0, pk);
    m_insert.bindValue(1, link.source);
    m_insert.bindValue(2, link.showId);
    // An empty address is stored as NULL and is read back as an empty QUrl.
    m_insert.bindValue(3, link.address.isEmpty() ? QVariant() : QVariant(link.address.toString(QUrl::FullyEncoded)));
    m_insert.bindValue(4, link.lookedUp.isValid() ? QVariant(link.lookedUp.toString(Qt::ISODate)) : QVariant());
    if (!m_insert.exec())
        throw failed(m_insert, "CatalogueNotWritten");
}

} // namespace SeriesLinks
