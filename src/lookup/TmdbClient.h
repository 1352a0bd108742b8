#pragma once

#include "lookup/HttpShowSource.h"

#include <functional>

namespace lookup {

// TMDB's API (version 3), with the user's own key: GET /search/tv?query=NAME&language=.., then for
// the chosen show /tv/ID?language=..; names and overviews in the interface's language. The key
// goes in each request to the API (api_key), never to the posters' address.
class TmdbClient : public HttpShowSource
{
    Q_OBJECT

public:
    // language: the interface's language (1..6) at the time of each request.
    TmdbClient(const QString &key, std::function<int()> language, LookupSettings settings = LookupSettings::forTmdb(),
               QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("TMDB"); }
    QUrl homePage() const override { return QUrl(QStringLiteral("https://www.themoviedb.org")); }
    void search(const QString &name) override;
    void fetchDetails(qint64 id) override;

    // TMDB's code of language 1..6: "pt-PT", "de-DE", "en-US", "es-ES", "fr-FR", "it-IT".
    static QString languageCode(int language);

protected:
    ProgramText failure(const ProgramText &why, int httpStatus) const override;

private:
    QList<std::pair<QString, QString>> withKey(QList<std::pair<QString, QString>> query) const;

    QString m_key;
    std::function<int()> m_language;
};

} // namespace lookup
