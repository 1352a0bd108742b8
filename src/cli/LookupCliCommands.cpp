/*
 * Defines the lookup, fill and whats-new commands, all of which talk to TVmaze through
 * TvmazeClient and the now:: calls. lookup searches by name and prints the candidates as
 * tab-separated lines or as JSON. fill reads the stored series, fetches the show and, when wanted,
 * its poster. It then maps the show onto the catalogue's columns and writes only the chosen ones,
 * together with a link to the show. whats-new reads the linked series, checks them, and records
 * the check plus the new seasons and episodes of the series named by --accept. Every wait the
 * client announces is written to err through toldOn.
 */
#include "cli/LookupCliCommands.h"

#include "data/CatalogueService.h"
#include "lang/LanguageDispatcher.h"
#include "lookup/LookupNow.h"
#include "lookup/PosterPicture.h"
#include "lookup/ShowMapping.h"
#include "lookup/TvmazeClient.h"
#include "lookup/WhatsNew.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace lookup;

namespace {

now::WaitNotice toldOn(QTextStream &err, const ShowSource &source)
{
    // err and source are captured by reference, so the notice must not outlive either of them.
    // Each command keeps both alive for as long as it runs.
    return [&err, &source](int seconds) {
        err << ProgramText("LookupWaiting", {ProgramText::verbatim(source.name()), ProgramText::number(seconds)})
                   .in(LanguageDispatcher::English)
            << '\n';
        // Flushed at once, so the wait is shown before it starts rather than after.
        err.flush();
    };
}

QString yearOf(const ShowRecord &record)
{
    // Gives an empty string when the premiere date is unknown.
    return record.premiered.isValid() ? QString::number(record.premiered.year()) : QString();
}

ExitCode lookupCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &err)
{
    // The parser accepts any word, so a name made only of spaces is refused here.
    const QString name = line.positionalArguments().at(0).trimmed();
    if (name.isEmpty())
        throw UsageError(QStringLiteral("lookup needs a name to search for."));
    TvmazeClient source;
    const QList<ShowRecord> found = now::search(source, name, toldOn(err, source));
    if (line.isSet(QStringLiteral("json"))) {
        QJsonArray list;
        for (const ShowRecord &record : found) {
            // Empty texts become JSON null, so a missing value reads as null rather than "".
            const auto text = [](const QString &value) { return value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value); };
            list.append(QJsonObject{
                {QStringLiteral("id"), record.id},
                {QStringLiteral("name"), record.name},
                {QStringLiteral("year"), record.premiered.isValid() ? QJsonValue(record.premiered.year()) : QJsonValue(QJsonValue::Null)},
                {QStringLiteral("producer"), text(record.producer())},
                {QStringLiteral("status"), text(record.status)},
                {QStringLiteral("language"), text(record.language)},
                {QStringLiteral("url"), text(record.url.toString())},
                {QStringLiteral("poster"), text(record.imageMedium.toString())},
            });
        }
        out << QJsonDocument(list).toJson(QJsonDocument::Indented);
        return ExitCode::Success;
    }
    if (found.isEmpty()) {
        out << "No show found under \"" << name << "\" in " << source.name() << ".\n";
        return ExitCode::Success;
    }
    for (const ShowRecord &record : found) {
        out << record.id << '\t' << record.name;
        if (!record.premiered.isNull())
            out << " (" << yearOf(record) << ')';
        out << '\t' << record.producer() << '\t' << record.status << '\t' << record.language << '\n';
    }
    // The attribution line is printed only with the text listing, not with JSON.
    out << "Data from " << source.name() << " (" << source.homePage().toString() << "), CC BY-SA 4.0.\n";
    return ExitCode::Success;
}

qint64 positiveNumber(const QString &text, const char *what)
{
    bool ok = false;
    // toLongLong refuses text and values beyond qint64. The bound then refuses "0" and "-3".
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < 1)
        throw UsageError(QStringLiteral("%1 must be a whole number of at least 1, not \"%2\".").arg(QLatin1String(what), text));
    return number;
}

ExitCode fillCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &err)
{
    const QStringList args = line.positionalArguments();
    const qint64 pk = positiveNumber(args.at(1), "PK");
    const qint64 showId = positiveNumber(args.at(2), "SHOW_ID");
    // Without --fields, every column that can be filled is wanted.
    QStringList wanted = lookup::filledColumns();
    if (line.isSet(QStringLiteral("fields"))) {
        wanted.clear();
        for (const QString &field : line.value(QStringLiteral("fields")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // fieldNames and filledColumns are used as parallel lists: the index of a name such as
            // "picture" picks the column at the same index. The name is trimmed and lowercased
            // first, so " Picture" matches too.
            const qsizetype index = fieldNames().indexOf(field.trimmed().toLower());
            if (index < 0)
                throw UsageError(QStringLiteral("Unknown field \"%1\"; the fields are %2.").arg(field.trimmed(), fieldNames().join(QStringLiteral(", "))));
            wanted << filledColumns().at(index);
        }
    }
    const bool overwrite = line.isSet(QStringLiteral("overwrite"));

    CatalogueService service(args.at(0));
    const CatalogueService::SeriesSnapshot current = service.series(pk); // before anything is fetched
    TvmazeClient source;
    const now::WaitNotice waiting = toldOn(err, source);
    const ShowRecord record = now::details(source, showId, waiting);
    QByteArray poster;
    // The poster is fetched only when the show has one and the picture column is wanted. A failure
    // to fetch it is reported, and the poster stays empty.
    if (!record.imageMedium.isEmpty() && wanted.contains(QStringLiteral("imagem"))) {
        try {
            poster = posterBitmap(now::picture(source, record.imageMedium, waiting));
        } catch (const LookupError &error) {
            err << error.message() << '\n'; // the other fields are filled all the same
        }
    }
    // Receives the genre language of the stored series, read before the fetch.
    const ShowMapping mapping = mapShow(record, current.genreLanguage, poster);
    QHash<QString, QVariant> values;
    // columnsToFill chooses the columns that may change, given the current values and --overwrite.
    // Of these, only the wanted ones are written and reported.
    for (const QString &column : columnsToFill(mapping, current.values, overwrite)) {
        if (!wanted.contains(column))
            continue;
        values.insert(column, mapping.value(column));
        const ProposedValue *proposed = mapping.find(column);
        out << "Filled " << fieldNames().at(filledColumns().indexOf(column));
        if (!proposed->note.isEmpty())
            out << " (" << proposed->note.in(LanguageDispatcher::English) << ')';
        out << '\n';
    }
    if (!mapping.unmappedGenres.isEmpty())
        out << "Genres without a counterpart, left out: " << mapping.unmappedGenres.join(QStringLiteral(", ")) << '\n';
    // The link is stored even when values is empty, so a series whose fields are all filled is
    // still linked.
    service.fillSeries(pk, values, SeriesLinks::Link{source.name(), record.id, record.url, QDate::currentDate()});
    out << "Series " << pk << " is linked to " << source.name() << " show " << record.id;
    if (!record.url.isEmpty())
        out << " (" << record.url.toString() << ')';
    out << ".\n";
    if (values.isEmpty())
        out << "No field was empty; nothing else changed (--overwrite replaces filled fields).\n";
    if (!service.lastBackup().isEmpty())
        out << "The catalogue as it was is kept as the backup " << service.lastBackup() << ".\n";
    return ExitCode::Success;
}

ExitCode whatsNewCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    QSet<qint64> accept;
    // An absent or empty --accept gives an empty set, and each entry must be a positive number.
    for (const QString &pk : line.value(QStringLiteral("accept")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        accept.insert(positiveNumber(pk.trimmed(), "PK"));

    CatalogueService service(line.positionalArguments().at(0));
    QList<WatchedSeries> watched;
    QList<std::pair<qint64, QString>> notLinked;
    // watchedSeries also collects the series that have no link into notLinked, for the report at
    // the end.
    service.read([&](const QSqlDatabase &series, const QSqlDatabase &) { watched = watchedSeries(series, &notLinked); });
    const WhatsNewResult result = checkNow(LookupSettings::forThisBuild(), watched);

    QHash<qint64, std::pair<int, int>> accepted;
    for (const WhatsNewRow &row : result.rows) {
        // remove both tests membership and takes the pk out. What stays in accept afterwards are
        // the pks that were not found with news.
        if (row.hasNews() && accept.remove(row.pk))
            accepted.insert(row.pk, {row.available->seasons, row.available->episodes});
    }
    // Only the first leftover pk is named. The throw happens before recordWhatsNew, so a bad
    // --accept records nothing, not even the check.
    if (!accept.isEmpty())
        throw UsageError(QStringLiteral("--accept names series %1 that the check did not find with news.").arg(*accept.begin()));
    service.recordWhatsNew(result.checks, accepted);

    // Gives an empty text when a row has no failure.
    const auto failure = [](const WhatsNewRow &row) { return row.failure ? row.failure->in(LanguageDispatcher::English) : QString(); };
    if (line.isSet(QStringLiteral("json"))) {
        QJsonArray rows;
        for (const WhatsNewRow &row : result.rows) {
            QJsonObject object{{QStringLiteral("pk"), row.pk},
                               {QStringLiteral("name"), row.name},
                               {QStringLiteral("storedSeasons"), row.storedSeasons},
                               {QStringLiteral("storedEpisodes"), row.storedEpisodes},
                               {QStringLiteral("news"), row.hasNews()},
                               {QStringLiteral("updated"), accepted.contains(row.pk)}};
            if (row.available) {
                object.insert(QStringLiteral("seasons"), row.available->seasons);
                object.insert(QStringLiteral("episodes"), row.available->episodes);
                object.insert(QStringLiteral("status"), row.available->status);
                object.insert(QStringLiteral("nextAirdate"), row.available->nextAirdate.isValid()
                                                                 ? QJsonValue(row.available->nextAirdate.toString(Qt::ISODate))
                                                                 : QJsonValue(QJsonValue::Null));
            } else {
                // Rows without available data carry only the failure text.
                object.insert(QStringLiteral("failure"), failure(row));
            }
            rows.append(object);
        }
        QJsonArray apart;
        for (const auto &[pk, name] : notLinked)
            apart.append(QJsonObject{{QStringLiteral("pk"), pk}, {QStringLiteral("name"), name}});
        out << QJsonDocument(QJsonObject{{QStringLiteral("calls"), result.calls},
                                         {QStringLiteral("withNews"), result.withNews()},
                                         {QStringLiteral("series"), rows},
                                         {QStringLiteral("notLinked"), apart}})
                   .toJson(QJsonDocument::Indented);
        return ExitCode::Success;
    }
    for (const WhatsNewRow &row : result.rows) {
        out << row.pk << '\t' << row.name << '\t' << row.storedSeasons << '/' << row.storedEpisodes << '\t';
        if (row.available) {
            out << row.available->seasons << '/' << row.available->episodes << '\t' << row.available->status << '\t'
                << row.available->nextAirdate.toString(Qt::ISODate) << '\t'
                << (accepted.contains(row.pk) ? "updated" : row.hasNews() ? "news" : "") << '\n';
        } else {
            out << failure(row) << '\n';
        }
    }
    // The totals line follows the rows, so the per-series lines come first.
    out << result.withNews() << " of " << result.rows.size() << " linked series have news (" << result.calls << " calls to TVmaze).\n";
    if (!notLinked.isEmpty())
        out << notLinked.size() << " series are not linked to a TVmaze show (quindrelo-cli lookup and fill link them).\n";
    if (!service.lastBackup().isEmpty())
        out << "The catalogue as it was is kept as the backup " << service.lastBackup() << ".\n";
    return ExitCode::Success;
}

} // namespace

QList<CliCommand> lookupCliCommands()
{
    return {
        {QStringLiteral("lookup"),
         QStringLiteral("NAME [--json]"),
         QStringLiteral("Searches the show database (TVmaze) for NAME and lists the candidates, best first:\n"
                        "id, name (year), network, status, language."),
         {{QStringLiteral("NAME"), QStringLiteral("the name of a show, as typed into the name box")}},
         {{{QStringLiteral("json")}, QStringLiteral("Prints the candidates as a JSON array.")}},
         lookupCommand},
        {QStringLiteral("fill"),
         QStringLiteral("PROGRAM_FOLDER PK SHOW_ID [--fields F,...] [--overwrite]"),
         QStringLiteral("Fills the series numbered PK from the show SHOW_ID of the show database (TVmaze),\n"
                        "only its empty fields unless --overwrite, and keeps the link to the show. The\n"
                        "catalogue it changes is kept among the backups (not while the program runs)."),
         {{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder whose catalogue holds the series")},
          {QStringLiteral("PK"), QStringLiteral("the series's number")},
          {QStringLiteral("SHOW_ID"), QStringLiteral("the show's id, as quindrelo-cli lookup lists it")}},
         {{{QStringLiteral("fields")},
           QStringLiteral("Fills only these fields (name, original, genres, year, producer, seasons, episodes, "
                          "duration, synopsis, picture)."),
           QStringLiteral("F,...")},
          {{QStringLiteral("overwrite")}, QStringLiteral("Replaces fields that hold a value already.")}},
         fillCommand},
        {QStringLiteral("whats-new"),
         QStringLiteral("PROGRAM_FOLDER [--accept PK,...] [--json]"),
         QStringLiteral("Compares every series linked to a TVmaze show with the show's aired seasons and\n"
                        "regular episodes today, its status and next air date, asking only for the shows\n"
                        "that changed since the last check (kept with the links). Lists pk, name, stored\n"
                        "seasons/episodes, available seasons/episodes, status, next air date, news first."),
         {{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder whose catalogue is checked")}},
         {{{QStringLiteral("accept")},
           QStringLiteral("Brings the seasons and episodes of these series up to date (one change, its backup kept)."),
           QStringLiteral("PK,...")},
          {{QStringLiteral("json")}, QStringLiteral("Prints the result as a JSON object.")}},
         whatsNewCommand},
    };
}
