#pragma once

#include "lookup/ShowSource.h"

#include <QHash>


namespace lookup {

// TVmaze's public API (no key; data under CC BY-SA 4.0): GET /search/shows?q=NAME, then for the
// chosen show /shows/ID?embed[]=seasons&embed[]=episodes and /shows/ID/akas.
class TvmazeClient : public ShowSource
{
    Q_OBJECT

public:
    explicit TvmazeClient(LookupSettings settings = LookupSettings::forThisBuild(), QObject *parent = nullptr);
    ~TvmazeClient() override;

    QString name() const override { return QStringLiteral("TVmaze"); }
    QUrl homePage() const override { return QUrl(QStringLiteral("https://www.tvmaze.com")); }
    void search(const QString &name) override;
    void fetchDetails(qint64 id) override;
    void fetchPicture(const QUrl &url, int tag) override;
    void cancel() override;

    const LookupSettings &settings() const { return m_settings; }
    // The address of a path of the API ("/search/shows") with its query.
    QUrl address(const QString &path, const QList<std::pair<QString, QString>> &query = {}) const;

private:
    LookupRequest *request();
    LookupRequest *replace(QPointer<LookupRequest> &slot);

    LookupSettings m_settings;
    QNetworkAccessManager m_network;
    // Replaced by the next call; an old one is ended and deleted once its own signal has returned.
    QPointer<LookupRequest> m_main;
    QPointer<LookupRequest> m_akas;
    QHash<int, LookupRequest *> m_pictures;
};

} // namespace lookup
