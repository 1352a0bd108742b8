#pragma once

#include <QString>
#include <QStringList>

// The query texts of the series datasets, written exactly as the sort commands and the genre
// rewrite use them.
namespace SeriesQueries {

inline const QString SelectAll = QStringLiteral("select * from serie");

// The attributes a catalogue can be ordered by, in menu order.
enum class SortAttribute { Number, SeriesName, OriginalName, Genre, Format, Year, Producer, Seasons, Satisfaction };
inline constexpr int SortAttributeCount = 9;

QString column(SortAttribute attribute);
QString orderLine(SortAttribute attribute, bool ascending);
QStringList sortedText(SortAttribute attribute, bool ascending);

// The series whose name, original name, producer or genres contain every word of `words`
// (separated by blanks), compared without regard to case or accents: a "where" line over the
// folded columns, or an empty text for no words.
// The series of `keptKeys` stay whatever the words.
QString filterLine(const QString &words, const QList<qint64> &keptKeys = {});
// "select * from serie", the filter's line when there is one, and the order line.
QStringList filteredSortedText(SortAttribute attribute, bool ascending, const QString &words,
                               const QList<qint64> &keptKeys = {});

// The "where" line of a series query's lines (the quick filter's), or an empty text.
QString whereLine(const QStringList &query);

// The scratch query as designed: every series whose genres contain "Acção".
QStringList designedGenreQuery();
// Every series whose genre text contains this name, in key order.
QStringList genreQuery(const QString &genreName);

} // namespace SeriesQueries
