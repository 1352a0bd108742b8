/*
 * Turns CatalogueStatistics figures into labelled bars and text lines in one of six languages.
 * Captions come from LanguageTables, and numbers are formatted with the language's QLocale. bars
 * builds each chart's list, merges genre and format labels that translate to the same word, and
 * adds a last bar for the series lacking the value. totals and seriesCounted give the lines of the
 * report's heading.
 */
#include "report/StatisticsText.h"

#include "data/FormatVocabulary.h"
#include "data/GenreVocabulary.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"

#include <algorithm>

namespace StatisticsText {

namespace {

using CatalogueStatistics::Figures;

QString statistics(const char *name, int language)
{
    return LanguageTables::statisticsText(QLatin1String(name), language);
}

QString report(const char *name, int language)
{
    return LanguageTables::reportText(QLatin1String(name), language);
}

// Indexed by language minus one. The order matches the locales in locale().
const char *const Codes[] = {"pt", "de", "en", "es", "fr", "it"};

// An out-of-range language is clamped to the first or the last one. Callers then subtract one to
// index the tables.
int known(int language)
{
    return std::clamp(language, int(LanguageDispatcher::Portuguese), int(LanguageDispatcher::LanguageCount));
}

QString number(qint64 value, int language)
{
    return locale(language).toString(value);
}

// Adds nothing when no series lacks the value, so that bar appears only when it has a count.
void addMissing(QList<Bar> &bars, qint64 series, const char *label, int language)
{
    if (series > 0)
        bars << Bar{statistics(label, language), series};
}

// Names stored in two languages ("Acção" and "Action", written before and after a switch that
// was cut short) show as one: one bar with both counts, in its place by the sum.
void mergeSameLabels(QList<Bar> &bars)
{
    QList<Bar> merged;
    for (const Bar &bar : std::as_const(bars)) {
        const auto same = std::find_if(merged.begin(), merged.end(), [&](const Bar &other) { return other.label == bar.label; });
        if (same == merged.end())
            merged << bar;
        else
            same->series += bar.series;
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Bar &a, const Bar &b) { return a.series > b.series; });
    bars = merged;
}

QString withLeftOut(const QString &line, qint64 leftOut, int language)
{
    // A zero count leaves the line as it is. Otherwise the translated "left out" note with the
    // count is appended.
    if (leftOut == 0)
        return line;
    return line + QLatin1Char(' ') + report("LeftOut", language).arg(number(leftOut, language));
}

} // namespace

QString satisfactionWord(int band, int language)
{
    // A missing string table or a band outside the list gives an empty word. Bands are offsets
    // from the VeryPoor message.
    const TranslationRow *messages = LanguageTables::mainWindow().find(QStringLiteral("JvStrHolder"), QStringLiteral("Strings"));
    return messages ? messages->list(language).value(MessageIndex::VeryPoor + band) : QString();
}

QLocale locale(int language)
{
    static const QLocale::Language languages[] = {QLocale::Portuguese, QLocale::German, QLocale::English,
                                                  QLocale::Spanish,    QLocale::French, QLocale::Italian};
    return QLocale(languages[known(language) - 1]);
}

QString languageCode(int language)
{
    return QLatin1String(Codes[known(language) - 1]);
}

std::optional<int> languageOfCode(const QString &code)
{
    for (int language = LanguageDispatcher::Portuguese; language <= LanguageDispatcher::LanguageCount; ++language) {
        if (code.compare(QLatin1String(Codes[language - 1]), Qt::CaseInsensitive) == 0)
            return language;
    }
    return std::nullopt;
}

QString title(Chart chart, int language)
{
    // Satisfaction shares the fallback return, so a value outside the listed cases also gets its
    // title.
    switch (chart) {
    case Chart::Genres: return statistics("Genres", language);
    case Chart::Decades: return statistics("Decades", language);
    case Chart::Formats: return statistics("Formats", language);
    case Chart::Producers: return statistics("Producers", language);
    case Chart::Satisfaction: break;
    }
    return statistics("Satisfaction", language);
}

QList<Bar> bars(const Figures &figures, Chart chart, int language)
{
    QList<Bar> result;
    switch (chart) {
    case Chart::Genres:
        for (const auto &genre : figures.genres)
            result << Bar{GenreVocabulary::shown(genre.name, language), genre.series};
        // The merge runs before addMissing, so the "no value" bar is never merged or sorted and
        // stays last.
        mergeSameLabels(result);
        addMissing(result, figures.withoutGenre, "NoGenre", language);
        break;
    case Chart::Decades:
        for (const auto &decade : figures.decades)
            result << Bar{QStringLiteral("%1–%2").arg(decade.decade).arg(decade.decade + 9), decade.series};
        addMissing(result, figures.withoutYear, "NoYear", language);
        break;
    case Chart::Formats:
        for (const auto &format : figures.formats)
            result << Bar{FormatVocabulary::shown(format.name, language), format.series};
        mergeSameLabels(result);
        addMissing(result, figures.withoutFormat, "NoFormat", language);
        break;
    case Chart::Producers:
        for (const auto &producer : figures.producers)
            result << Bar{producer.name, producer.series};
        // Producers beyond the listed ones share one bar, labelled with how many producers it
        // covers.
        if (figures.otherProducerSeries > 0)
            result << Bar{statistics("OtherProducers", language).arg(number(figures.otherProducers, language)),
                          figures.otherProducerSeries};
        addMissing(result, figures.withoutProducer, "NoProducer", language);
        break;
    case Chart::Satisfaction: {
        // All five bands are listed even when a count is zero. The ranges match the bands of
        // (value − 1) / 20 used in the report's fields.
        static const char16_t *const ranges[] = {u"5–20", u"21–40", u"41–60", u"61–80", u"81–100"};
        for (int band = 0; band < CatalogueStatistics::SatisfactionBands; ++band)
            result << Bar{QStringLiteral("%1 (%2)").arg(satisfactionWord(band, language), QString::fromUtf16(ranges[band])),
                          figures.satisfaction[std::size_t(band)]};
        addMissing(result, figures.withoutSatisfaction, "NoValue", language);
        break;
    }
    }
    return result;
}

QString seriesCounted(const Figures &figures, int language)
{
    // Under a filter, the line also names the whole catalogue's count.
    if (figures.isFiltered())
        return report("SomeSeries", language).arg(number(figures.series, language), number(figures.catalogueSeries, language));
    return report("AllSeries", language).arg(number(figures.series, language));
}

QStringList totals(const Figures &figures, int language)
{
    // Total minutes are split into days and hours for the viewing-time line.
    const CatalogueStatistics::DaysAndHours time = CatalogueStatistics::daysAndHours(figures.minutes);
    return {
        withLeftOut(report("TotalSeasons", language).arg(number(figures.seasons, language)), figures.withoutSeasons, language),
        withLeftOut(report("TotalEpisodes", language).arg(number(figures.episodes, language)), figures.withoutEpisodes, language),
        withLeftOut(report("TotalViewingTime", language).arg(number(time.days, language), number(time.hours, language)),
                    figures.withoutViewingTime, language),
    };
}

} // namespace StatisticsText
