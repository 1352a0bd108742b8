#include "data/SeriesQueries.h"

namespace SeriesQueries {

QString column(SortAttribute attribute)
{
    switch (attribute) {
    case SortAttribute::Number: return QStringLiteral("PK");
    case SortAttribute::SeriesName: return QStringLiteral("nome_serie");
    case SortAttribute::OriginalName: return QStringLiteral("nome_original");
    case SortAttribute::Genre: return QStringLiteral("genero");
    case SortAttribute::Format: return QStringLiteral("iFormato");
    case SortAttribute::Year: return QStringLiteral("ano");
    case SortAttribute::Producer: return QStringLiteral("editor");
    case SortAttribute::Seasons: return QStringLiteral("temporadas");
    case SortAttribute::Satisfaction: break;
    }
    return QStringLiteral("classifica");
}

QString orderLine(SortAttribute attribute, bool ascending)
{
    return QStringLiteral("order by %1 %2").arg(column(attribute), ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
}

QStringList sortedText(SortAttribute attribute, bool ascending)
{
    return {SelectAll, orderLine(attribute, ascending)};
}

QStringList genreQuery(const QString &genreName)
{
    QString quotedName = genreName;
    quotedName.replace(QLatin1Char('\''), QStringLiteral("''"));
    return {SelectAll, QStringLiteral("where genero like '%") + quotedName + QStringLiteral("%'"), QStringLiteral("order by PK Asc")};
}

QStringList designedGenreQuery()
{
    return genreQuery(QStringLiteral("Acção"));
}

} // namespace SeriesQueries
