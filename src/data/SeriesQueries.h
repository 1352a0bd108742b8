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

// The scratch query as designed: every series whose genres contain "Acção".
QStringList designedGenreQuery();
// Every series whose genre text contains this name, in key order.
QStringList genreQuery(const QString &genreName);

} // namespace SeriesQueries
