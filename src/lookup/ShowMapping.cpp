/*
 * Turns a show database's record into proposed values for a series' columns, and decides which of
 * those a merge offers. mapShow builds one ProposedValue per column in filledColumns order. It
 * uses textValue and numberValue, which cut or clamp values to the schema's limits and attach a
 * note when they do. Helpers pick the name for a language, count aired episodes and seasons, and
 * map genres through the database's GenreMapping.
 */
#include "lookup/ShowMapping.h"

#include "data/CatalogueSchema.h"
#include "lookup/GenreMapping.h"
#include "lookup/SynopsisRtf.h"

#include <QSet>

#include <algorithm>

namespace lookup {

namespace {

// A text cut to what the column holds; the note says so.
ProposedValue textValue(const QString &column, const QString &text)
{
    // Empty text becomes a null QVariant, which isEmptyValue counts as no value.
    ProposedValue proposed{column, text.isEmpty() ? QVariant() : QVariant(text), {}};
    const std::optional<CatalogueSchema::FieldSpec> spec = CatalogueSchema::fieldSpec(QStringLiteral("serie"), column);
    // A maxLength of 0 or less means no limit. For example, 300 characters for a 255-character
    // column keep the first 255 and note 300 and 255.
    if (spec && spec->maxLength > 0 && text.size() > spec->maxLength) {
        proposed.value = text.left(spec->maxLength);
        proposed.note = ProgramText("LookupTextCut", {ProgramText::number(text.size()), ProgramText::number(spec->maxLength)});
    }
    return proposed;
}

// A count held in the column's range; the note says when it was clamped.
ProposedValue numberValue(const QString &column, std::optional<qint64> value)
{
    ProposedValue proposed{column, {}, {}};
    if (!value)
        return proposed;
    const std::optional<CatalogueSchema::FieldSpec> spec = CatalogueSchema::fieldSpec(QStringLiteral("serie"), column);
    // A negative schema minimum is raised to 0. Without a spec the upper bound is the value
    // itself, so only negatives change.
    const qint64 least = spec ? std::max<qint64>(spec->minimum, 0) : 0;
    const qint64 most = spec ? spec->maximum : *value;
    // For example, 1200 against a maximum of 999 becomes 999, and the note gives both numbers.
    const qint64 held = std::clamp(*value, least, most);
    proposed.value = int(held);
    if (held != *value)
        proposed.note = ProgramText("LookupNumberClamped", {ProgramText::number(*value), ProgramText::number(held)});
    return proposed;
}

} // namespace

const QStringList &filledColumns()
{
    // This list runs in the same order as fieldNames: entry i here is the column that entry i
    // there names.
    static const QStringList columns = {
        QStringLiteral("nome_serie"), QStringLiteral("nome_original"), QStringLiteral("genero"),
        QStringLiteral("ano"),        QStringLiteral("editor"),        QStringLiteral("temporadas"),
        QStringLiteral("episodios"),  QStringLiteral("duracao"),       QStringLiteral("texto"),
        QStringLiteral("imagem"),
    };
    return columns;
}

const QStringList &fieldNames()
{
    static const QStringList names = {
        QStringLiteral("name"),     QStringLiteral("original"), QStringLiteral("genres"),   QStringLiteral("year"),
        QStringLiteral("producer"), QStringLiteral("seasons"),  QStringLiteral("episodes"), QStringLiteral("duration"),
        QStringLiteral("synopsis"), QStringLiteral("picture"),
    };
    return names;
}

bool isEmptyValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // Only byte arrays and strings have an empty form. Any other valid, non-null value, such as
    // the integer 0, counts as filled.
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        return value.toByteArray().isEmpty();
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString().isEmpty();
    return false;
}

QStringList columnsToFill(const ShowMapping &mapping, const QHash<QString, QVariant> &current, bool overwrite)
{
    QStringList columns;
    for (const ProposedValue &proposed : mapping.values) {
        // A column with no proposed value is never offered, even with overwrite.
        if (!isEmptyValue(proposed.value) && (overwrite || isEmptyValue(current.value(proposed.column))))
            columns << proposed.column;
    }
    return columns;
}

// A linear search that returns a pointer into values. The pointer stays valid only while values is
// unchanged.
const ProposedValue *ShowMapping::find(const QString &column) const
{
    for (const ProposedValue &proposed : values) {
        if (proposed.column == column)
            return &proposed;
    }
    return nullptr;
}

QVariant ShowMapping::value(const QString &column) const
{
    const ProposedValue *proposed = find(column);
    return proposed ? proposed->value : QVariant();
}

QString nameInLanguage(const ShowRecord &record, int language)
{
    static const QList<QStringList> countries = {
        {QStringLiteral("PT"), QStringLiteral("BR")}, {QStringLiteral("DE"), QStringLiteral("AT"), QStringLiteral("CH")},
        {QStringLiteral("GB"), QStringLiteral("US")}, {QStringLiteral("ES")},
        {QStringLiteral("FR")},                       {QStringLiteral("IT")},
    };
    // countries.value returns an empty list for a language outside 1..6, which falls through to
    // record.name. Countries are tried in list order, so for language 1 a "PT" title wins over a
    // "BR" one wherever each sits in akas.
    for (const QString &country : countries.value(language - 1)) {
        for (const AlternativeTitle &title : record.akas) {
            if (title.countryCode == country)
                return title.name;
        }
    }
    return record.name;
}

EpisodeCount countEpisodes(const QList<EpisodeEntry> &episodes, const QDate &today)
{
    EpisodeCount count;
    QSet<int> seasons;
    for (const EpisodeEntry &episode : episodes) {
        // Specials, undated episodes and episodes after today are skipped; one airing today
        // counts.
        if (!episode.regular || !episode.airdate.isValid() || episode.airdate > today)
            continue;
        ++count.episodes;
        seasons.insert(episode.season);
    }
    // Seasons are the distinct season numbers among counted episodes. For example, episodes in
    // seasons 1, 1 and 2 give 2 seasons and 3 episodes.
    count.seasons = int(seasons.size());
    return count;
}

ShowMapping mapShow(const ShowRecord &record, int language, const QByteArray &poster, const QDate &today)
{
    ShowMapping mapping;
    QList<ProposedValue> &values = mapping.values;
    values << textValue(QStringLiteral("nome_serie"), nameInLanguage(record, language));
    values << textValue(QStringLiteral("nome_original"), record.originalName.isEmpty() ? record.name : record.originalName);

    // Any source other than "TMDB" uses the TVmaze table.
    const GenreMapping &table = record.source == QLatin1String("TMDB") ? GenreMapping::tmdb() : GenreMapping::tvmaze();
    const GenreMapping::Outcome genres = table.map(record.genres, record.type, language);
    for (const QString &unmapped : genres.unmapped)
        mapping.unmappedGenres << record.genreNames.value(unmapped, unmapped);
    ProposedValue genre = textValue(QStringLiteral("genero"), genres.names.join(QLatin1Char(',')));
    if (!genres.unmapped.isEmpty())
        genre.note = ProgramText("LookupGenresLeftOut", {ProgramText::verbatim(mapping.unmappedGenres.join(QStringLiteral(", ")))});
    values << genre;

    // The window takes years of four digits only.
    const int year = record.premiered.isValid() ? record.premiered.year() : 0;
    // A missing premiere date gives year 0, which fails the range and leaves the value null.
    values << ProposedValue{QStringLiteral("ano"), year >= 1000 && year <= 9999 ? QVariant(year) : QVariant(), {}};
    values << textValue(QStringLiteral("editor"), record.producer());

    std::optional<qint64> seasons, episodes;
    // Listed episodes take precedence. If none has aired yet, both counts stay absent and do not
    // fall back to the database's own counts.
    if (record.hasDetails && !record.episodes.isEmpty()) {
        const EpisodeCount count = countEpisodes(record.episodes, today);
        if (count.episodes > 0) {
            seasons = count.seasons;
            episodes = count.episodes;
        }
    } else if (record.hasDetails && record.airedEpisodes.value_or(0) > 0) {
        seasons = record.airedSeasons;
        episodes = record.airedEpisodes;
    }
    values << numberValue(QStringLiteral("temporadas"), seasons);
    values << numberValue(QStringLiteral("episodios"), episodes);
    // averageRuntime is preferred. A runtime of 0 or less is treated as absent.
    const std::optional<int> runtime = record.averageRuntime ? record.averageRuntime : record.runtime;
    values << numberValue(QStringLiteral("duracao"), runtime && *runtime > 0 ? std::optional<qint64>(*runtime) : std::nullopt);

    const QByteArray synopsis = synopsisRtf(record.summaryHtml, record.source, record.url, language);
    // The RTF bytes are stored as Latin-1 text; an empty synopsis leaves the value null.
    values << ProposedValue{QStringLiteral("texto"), synopsis.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(synopsis)), {}};
    // An empty poster leaves the picture column null, so a merge never offers it.
    values << ProposedValue{QStringLiteral("imagem"), poster.isEmpty() ? QVariant() : QVariant(poster), {}};
    return mapping;
}

} // namespace lookup
