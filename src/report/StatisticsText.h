#pragma once

#include "data/CatalogueStatistics.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The figures of a catalogue in words of one language: the bars of each chart with their labels
// and the totals as lines, the same for the statistics window, the printed catalogue's first page
// and quindrelo-cli.
namespace StatisticsText {

struct Bar
{
    QString label;
    qint64 series = 0;
    bool operator==(const Bar &) const = default;
};

enum class Chart { Genres, Decades, Formats, Producers, Satisfaction };
inline constexpr Chart Charts[] = {Chart::Genres, Chart::Decades, Chart::Formats, Chart::Producers, Chart::Satisfaction};

// The chart's title ("Series per genre").
QString title(Chart chart, int language);
// Its bars in order; the series without a value come last, when there are any (the
// satisfaction chart always shows its five bands).
QList<Bar> bars(const CatalogueStatistics::Figures &figures, Chart chart, int language);

// "300 series", or "46 of 300 series" under a filter.
QString seriesCounted(const CatalogueStatistics::Figures &figures, int language);
// The totals: seasons, episodes and viewing time (days and hours), each with the series that
// lack the value when there are any.
QStringList totals(const CatalogueStatistics::Figures &figures, int language);

// The word of satisfaction band 0..4 (5-20 .. 81-100), as the satisfaction box names the level.
QString satisfactionWord(int band, int language);

// The locale that writes numbers and dates of language 1..6.
QLocale locale(int language);
// The language's code ("pt", "de", "en", "es", "fr", "it"), and back (none for another code).
QString languageCode(int language);
std::optional<int> languageOfCode(const QString &code);

} // namespace StatisticsText
