/*
 * Implements the stats and report commands. Each one reads a program folder's catalogue through
 * CatalogueService::read, whose callback receives the series and forgen databases, and writes its
 * result after the callback returns. stats computes the Figures once and prints them either as one
 * indented JSON object built by figuresAsJson or as English text built by StatisticsText. report
 * checks the output's ending, the language, the protected folder and any existing file before it
 * opens the catalogue, then passes a filtered, number-sorted query to CatalogueReport.
 * reportCliCommands describes both commands, with their arguments and options, as CliCommand
 * entries.
 */
#include "cli/ReportCliCommands.h"

#include "data/CatalogueExport.h"
#include "data/CatalogueService.h"
#include "data/CatalogueStatistics.h"
#include "data/SeriesQueries.h"
#include "lang/LanguageDispatcher.h"
#include "report/CatalogueReport.h"
#include "report/StatisticsText.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

using CatalogueStatistics::Figures;

// Each named count becomes an object with "name" and "series", in the list's own order; an empty
// list gives an empty array.
QJsonArray namedCounts(const QList<CatalogueStatistics::NamedCount> &counts)
{
    QJsonArray array;
    for (const auto &count : counts)
        array.append(QJsonObject{{QStringLiteral("name"), count.name}, {QStringLiteral("series"), count.series}});
    return array;
}

QJsonObject figuresAsJson(const Figures &f)
{
    QJsonArray decades;
    for (const auto &decade : f.decades)
        decades.append(QJsonObject{{QStringLiteral("decade"), decade.decade}, {QStringLiteral("series"), decade.series}});
    QJsonArray formats;
    for (const auto &format : f.formats)
        formats.append(QJsonObject{{QStringLiteral("id"), format.id}, {QStringLiteral("name"), format.name}, {QStringLiteral("series"), format.series}});
    QJsonArray satisfaction;
    // Each band spans twenty points, except that band 0 starts at 5. For example, band 0 is 5 to
    // 20, band 1 is 21 to 40 and band 2 is 41 to 60, with the last band ending at
    // SatisfactionBands times 20.
    for (int band = 0; band < CatalogueStatistics::SatisfactionBands; ++band)
        satisfaction.append(QJsonObject{{QStringLiteral("from"), band == 0 ? 5 : band * 20 + 1},
                                        {QStringLiteral("to"), (band + 1) * 20},
                                        {QStringLiteral("series"), f.satisfaction[std::size_t(band)]}});
    // The JSON carries the raw minutes and also the days and hours that daysAndHours derives from
    // them.
    const CatalogueStatistics::DaysAndHours time = CatalogueStatistics::daysAndHours(f.minutes);
    // QJsonObject keeps its keys sorted, so toJson writes them alphabetically rather than in the
    // order listed here. Each count of series lacking a value sits next to the list it completes.
    return {
        {QStringLiteral("catalogueSeries"), f.catalogueSeries},
        {QStringLiteral("series"), f.series},
        {QStringLiteral("seasons"), f.seasons},
        {QStringLiteral("seriesWithoutSeasons"), f.withoutSeasons},
        {QStringLiteral("episodes"), f.episodes},
        {QStringLiteral("seriesWithoutEpisodes"), f.withoutEpisodes},
        {QStringLiteral("viewingMinutes"), f.minutes},
        {QStringLiteral("viewingDays"), time.days},
        {QStringLiteral("viewingHours"), time.hours},
        {QStringLiteral("seriesWithoutViewingTime"), f.withoutViewingTime},
        {QStringLiteral("genres"), namedCounts(f.genres)},
        {QStringLiteral("seriesWithoutGenre"), f.withoutGenre},
        {QStringLiteral("decades"), decades},
        {QStringLiteral("seriesWithoutYear"), f.withoutYear},
        {QStringLiteral("formats"), formats},
        {QStringLiteral("seriesWithoutFormat"), f.withoutFormat},
        {QStringLiteral("producers"), namedCounts(f.producers)},
        {QStringLiteral("otherProducers"), f.otherProducers},
        {QStringLiteral("otherProducerSeries"), f.otherProducerSeries},
        {QStringLiteral("seriesWithoutProducer"), f.withoutProducer},
        {QStringLiteral("satisfaction"), satisfaction},
        {QStringLiteral("seriesWithoutSatisfaction"), f.withoutSatisfaction},
    };
}

// The --filter value goes through SeriesQueries::filterLine, and the result is the text that
// CatalogueStatistics::compute receives. When the option is unset, filterLine is given an empty
// string.
QString filterOf(const QCommandLineParser &line)
{
    return SeriesQueries::filterLine(line.value(QStringLiteral("filter")));
}

ExitCode statsCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    Figures figures;
    const QString where = filterOf(line);
    // The figures are computed inside the read callback, while both databases are open, and copied
    // out to the outer variable. Nothing is printed until read has returned.
    CatalogueService(line.positionalArguments().at(0)).read([&](const QSqlDatabase &series, const QSqlDatabase &forgen) {
        figures = CatalogueStatistics::compute(series, forgen, where);
    });
    // --json prints only the JSON object and skips all of the text below.
    if (line.isSet(QStringLiteral("json"))) {
        out << QJsonDocument(figuresAsJson(figures)).toJson(QJsonDocument::Indented);
        return ExitCode::Success;
    }
    // The text output is always English; stats has no --lang option, unlike report.
    constexpr int English = LanguageDispatcher::English;
    out << StatisticsText::seriesCounted(figures, English) << '\n';
    for (const QString &total : StatisticsText::totals(figures, English))
        out << total << '\n';
    // Charts are printed in the order of StatisticsText::Charts. Each bar line holds two spaces,
    // the series count, a tab and the label.
    for (const StatisticsText::Chart chart : StatisticsText::Charts) {
        out << '\n' << StatisticsText::title(chart, English) << ":\n";
        for (const StatisticsText::Bar &bar : StatisticsText::bars(figures, chart, English))
            out << "  " << bar.series << '\t' << bar.label << '\n';
    }
    return ExitCode::Success;
}

ExitCode reportCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &err)
{
    const QStringList args = line.positionalArguments();
    const QString &folder = args[0];
    const QString &target = args[1];
    // The ending is lowercased, so "Out.PDF" gives "pdf". Both "htm" and "html" pass here, and
    // anything other than "pdf" is later written by writeHtml.
    const QString suffix = QFileInfo(target).suffix().toLower();
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("html") && suffix != QLatin1String("htm"))
        throw UsageError(QStringLiteral("OUT must end in .pdf or .html."));
    CatalogueReport::Options options;
    options.language = LanguageDispatcher::English;
    // Without --lang the captions stay English. An unknown code is a usage error raised before any
    // file is touched.
    if (line.isSet(QStringLiteral("lang"))) {
        const std::optional<int> language = StatisticsText::languageOfCode(line.value(QStringLiteral("lang")));
        if (!language)
            throw UsageError(QStringLiteral("--lang takes pt, de, en, es, fr or it."));
        options.language = *language;
    }
    // Both paths are made absolute before the check. refuseProtectedTarget throws when OUT
    // resolves into the program folder or, if OUT exists, is the same file as one inside it.
    CatalogueExport::refuseProtectedTarget(QFileInfo(target).absoluteFilePath(), QFileInfo(folder).absoluteFilePath());
    // An existing OUT ends the command with Failure and a message on err, not with a UsageError,
    // unless --force is set.
    if (QFileInfo::exists(target) && !line.isSet(QStringLiteral("force"))) {
        err << "quindrelo-cli: " << target << " exists already; --force replaces it.\n";
        return ExitCode::Failure;
    }
    int written = 0;
    // The query text sorts by series number and applies the filter words. It is built before the
    // catalogue is opened.
    const QStringList query = SeriesQueries::filteredSortedText(SeriesQueries::SortAttribute::Number, true,
                                                                line.value(QStringLiteral("filter")));
    CatalogueService(folder).read([&](const QSqlDatabase &series, const QSqlDatabase &forgen) {
        const CatalogueReport::Catalogue catalogue{series, forgen, query};
        // written is the number of series that the chosen writer reports; it is printed once read
        // has returned.
        written = suffix == QLatin1String("pdf") ? CatalogueReport::writePdf(catalogue, target, options)
                                                 : CatalogueReport::writeHtml(catalogue, target, options);
    });
    out << "Wrote " << written << " series to " << target << ".\n";
    return ExitCode::Success;
}

} // namespace

// programFolder and filter are shared by both commands. Each entry gives the name, the usage line,
// the help text, the positional arguments, the options and the handler, in that order.
QList<CliCommand> reportCliCommands()
{
    const CliArgument programFolder{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder whose catalogue is read")};
    const QCommandLineOption filter(QStringLiteral("filter"),
                                    QStringLiteral("Only the series that hold every word, as the search box finds them."),
                                    QStringLiteral("WORDS"));
    return {
        {QStringLiteral("stats"),
         QStringLiteral("PROGRAM_FOLDER [--json] [--filter WORDS]"),
         QStringLiteral("Prints the statistics of the catalogue: series per genre, decade, video format, producer\n"
                        "(the ten with most series, then the rest) and satisfaction band, and the totals of\n"
                        "seasons, episodes and viewing time; series without a value are counted apart."),
         {programFolder},
         {{{QStringLiteral("json")}, QStringLiteral("Prints the figures as one JSON object.")}, filter},
         statsCommand},
        {QStringLiteral("report"),
         QStringLiteral("PROGRAM_FOLDER OUT.pdf|OUT.html [--lang CODE] [--filter WORDS] [--force]"),
         QStringLiteral("Writes the printable catalogue: every series in number order with its picture, fields,\n"
                        "genres and synopsis, two to an A4 page with page numbers (PDF), or one self-contained\n"
                        "HTML page; the date and the totals first. Captions in English unless --lang."),
         {programFolder, {QStringLiteral("OUT"), QStringLiteral("the PDF or HTML file to write (by its ending)")}},
         {{{QStringLiteral("lang")}, QStringLiteral("The captions' language: pt, de, en, es, fr or it."), QStringLiteral("CODE")},
          filter,
          {{QStringLiteral("force")}, QStringLiteral("Replaces OUT when it exists.")}},
         reportCommand},
    };
}
