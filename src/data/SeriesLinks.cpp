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

Link linkFrom(const QSqlQuery &query, int first)
{
    return Link{query.value(first).toString(), query.value(first + 1).toLongLong(),
                QUrl(query.value(first + 2).toString()), QDate::fromString(query.value(first + 3).toString(), Qt::ISODate)};
}

const QString Columns = QStringLiteral("source, show_id, address, looked_up");

} // namespace

QStringList tableStatements()
{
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
    return query.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = 'serie_link'")) && query.next()
           && query.value(0).toInt() > 0;
}

std::optional<Link> find(const QSqlDatabase &series, qint64 pk)
{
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

bool isValid(const Link &link)
{
    const QString scheme = link.address.scheme().toLower();
    return !link.source.isEmpty() && link.source.size() <= LongestSource && link.showId > 0
           && (link.address.isEmpty() || (link.address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))));
}

void store(const QSqlDatabase &series, qint64 pk, const Link &link)
{
    QSqlQuery query(series);
    for (const QString &statement : tableStatements()) {
        if (!query.exec(statement))
            throw failed(query, "CatalogueNotWritten");
    }
    query.prepare(QStringLiteral("insert or replace into serie_link (PK, %1) values (?, ?, ?, ?, ?)").arg(Columns));
    query.addBindValue(pk);
    query.addBindValue(link.source);
    query.addBindValue(link.showId);
    query.addBindValue(link.address.isEmpty() ? QVariant() : QVariant(link.address.toString(QUrl::FullyEncoded)));
    query.addBindValue(link.lookedUp.isValid() ? QVariant(link.lookedUp.toString(Qt::ISODate)) : QVariant());
    if (!query.exec())
        throw failed(query, "CatalogueNotWritten");
}

} // namespace SeriesLinks
