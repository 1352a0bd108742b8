/*
 * Builds the SQL text of the series datasets as separate lines: the select, an optional "where"
 * line and an order line. Keeping the lines apart lets whereLine pick the filter back out of a
 * query. Sort attributes map to columns of serie, and the filter matches catalogue_fold of several
 * columns against words folded the same way by foldCatalogueText.
 */
#include "data/SeriesQueries.h"

#include "data/TextCollation.h"

#include <QRegularExpression>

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
    // Satisfaction falls through to the "classifica" column returned after the switch.
    case SortAttribute::Satisfaction: break;
    }
    return QStringLiteral("classifica");
}

QString orderLine(SortAttribute attribute, bool ascending)
{
    // For example, (Year, false) gives "order by ano DESC".
    return QStringLiteral("order by %1 %2").arg(column(attribute), ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
}

QStringList sortedText(SortAttribute attribute, bool ascending)
{
    return {SelectAll, orderLine(attribute, ascending)};
}

QString filterLine(const QString &words, const QList<qint64> &keptKeys)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The words are folded like the columns, so "  Ação  drama" becomes the words "acao" and
    // "drama".
    const QStringList parts = foldCatalogueText(words).split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    // One blank between the columns, so that no typed word (which holds none) spans two of them.
    const QString searched = QStringLiteral("catalogue_fold(ifnull(nome_serie, '') || ' ' || ifnull(nome_original, '') || ' ' "
                                            "|| ifnull(editor, '') || ' ' || ifnull(genero, ''))");
    QStringList conditions;
    for (QString word : parts) {
        // Backslashes are doubled first, so the backslashes added for % and _ are not doubled
        // again. This makes % and _ match literally under escape '\'. Quotes are doubled to stay
        // inside the SQL literal.
        word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"))
            .replace(QLatin1Char('\''), QStringLiteral("''"));
        conditions << QStringLiteral("%1 like '%%2%' escape '\\'").arg(searched, word);
    }
    // Every word must appear, since the conditions are joined by "and".
    QString line = QStringLiteral("where (") + conditions.join(QStringLiteral(" and ")) + QLatin1Char(')');
    if (!keptKeys.isEmpty()) {
        QStringList keys;
        for (const qint64 key : keptKeys)
            keys << QString::number(key);
        // The kept keys are joined by "or" outside the parentheses, so those series stay whatever
        // the words.
        line += QStringLiteral(" or PK in (%1)").arg(keys.join(QStringLiteral(", ")));
    }
    return line;
}

QStringList filteredSortedText(SortAttribute attribute, bool ascending, const QString &words, const QList<qint64> &keptKeys)
{
    QStringList lines = {SelectAll};
    // With no words there is no "where" line, even when keptKeys are given.
    if (const QString filter = filterLine(words, keptKeys); !filter.isEmpty())
        lines << filter;
    lines << orderLine(attribute, ascending);
    return lines;
}

QString whereLine(const QStringList &query)
{
    for (const QString &line : query) {
        // The match is case-insensitive and needs the blank after "where".
        if (line.startsWith(QLatin1String("where "), Qt::CaseInsensitive))
            return line;
    }
    return {};
}

QStringList genreQuery(const QString &genreName)
{
    QString quotedName = genreName;
    // Doubling the quotes keeps the name inside its SQL literal.
    quotedName.replace(QLatin1Char('\''), QStringLiteral("''"));
    return {SelectAll, QStringLiteral("where genero like '%") + quotedName + QStringLiteral("%'"), QStringLiteral("order by PK Asc")};
}

QStringList designedGenreQuery()
{
    return genreQuery(QStringLiteral("Acção"));
}

} // namespace SeriesQueries
