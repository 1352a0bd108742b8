#pragma once

#include "app/UserError.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lookup {

// A lookup that could not be done: the server did not answer, answered with an error or with
// something that is not what it documents. The text says which, in the reader's language.
class LookupError : public UserError
{
    using UserError::UserError;
};

// A title the show goes by in one country ("" when the database names none: the show's own).
struct AlternativeTitle
{
    QString name;
    QString countryCode; // ISO 3166-1 alpha-2, upper case
};

// One episode as far as counting seasons and episodes needs it.
struct EpisodeEntry
{
    int season = 0;
    bool regular = true; // false for specials of any kind
    QDate airdate;       // invalid while not aired
};

// What a show database tells about a show. Search results carry the show's own fields; the
// details add its episodes and alternative titles.
struct ShowRecord
{
    QString source;        // the database's name: "TVmaze", "TMDB"
    qint64 id = 0;
    QString name;          // TMDB: already in the language asked for
    QString originalName;  // when the database tells it apart from name (TMDB)
    QString type;          // "Scripted", "Animation", "Documentary"...
    QString language;
    QStringList genres;    // TMDB: its genre codes, named in genreNames
    QHash<QString, QString> genreNames; // code -> the name the database gives it
    QString status;
    std::optional<int> runtime;
    std::optional<int> averageRuntime;
    QDate premiered;
    QDate ended;
    QString network;
    QString networkCountry;
    QString webChannel;
    QUrl imageMedium;
    QUrl imageOriginal;
    QString summaryHtml;
    QString imdb;
    std::optional<qint64> thetvdb;
    QUrl url;              // the show's page for people

    bool hasDetails = false; // the episodes and alternative titles below were fetched
    QList<EpisodeEntry> episodes;
    QList<AlternativeTitle> akas;
    // Counted by the database itself when it lists no episodes (TMDB): aired regular ones.
    std::optional<int> airedSeasons;
    std::optional<int> airedEpisodes;

    // The network, else the web channel; empty when neither.
    QString producer() const { return network.isEmpty() ? webChannel : network; }
};

} // namespace lookup
