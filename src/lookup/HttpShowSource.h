#pragma once

#include "lookup/ShowSource.h"

#include <QHash>

#include <functional>

namespace lookup {

// What every show database over HTTP shares: the addresses under its API, the request that runs
// (a search or a show's details, with a second one that the details may need) and the posters,
// each under its tag. The database itself says which paths to ask and how to read the answers.
class HttpShowSource : public ShowSource
{
    Q_OBJECT

public:
    HttpShowSource(LookupSettings settings, QObject *parent);
    ~HttpShowSource() override;

    void fetchPicture(const QUrl &url, int tag) override;
    void cancel() override;

    const LookupSettings &settings() const { return m_settings; }
    // The address of a path of the API ("/search/shows") with its query.
    QUrl address(const QString &path, const QList<std::pair<QString, QString>> &query = {}) const;

protected:
    // The request of a search or of a show's details, replacing the one that runs; its failure is
    // the source's, worded by failure(). The second request of details is ended with it.
    LookupRequest *mainRequest();
    // The second request of a show's details, replacing one that runs.
    LookupRequest *secondRequest();
    // Starts the main request of url; its answer goes to read, and a LookupError that read throws
    // (an answer that is not what the database documents) becomes the source's failure.
    void ask(const QUrl &url, qint64 maxBytes, const std::function<void(const QByteArray &)> &read);
    // What the user reads when the search or the details failed; the request's own words by
    // default.
    virtual ProgramText failure(const ProgramText &why, int httpStatus) const;

private:
    LookupRequest *replace(QPointer<LookupRequest> &slot);

    LookupSettings m_settings;
    QNetworkAccessManager m_network;
    // Replaced by the next call; an old one is ended and deleted once its own signal has returned.
    QPointer<LookupRequest> m_main;
    QPointer<LookupRequest> m_second;
    QHash<int, LookupRequest *> m_pictures;
};

} // namespace lookup
