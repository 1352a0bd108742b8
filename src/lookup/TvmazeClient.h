#pragma once

#include "lookup/HttpShowSource.h"

namespace lookup {

// TVmaze's public API (no key; data under CC BY-SA 4.0): GET /search/shows?q=NAME, then for the
// chosen show /shows/ID?embed[]=seasons&embed[]=episodes and /shows/ID/akas.
class TvmazeClient : public HttpShowSource
{
    Q_OBJECT

public:
    explicit TvmazeClient(LookupSettings settings = LookupSettings::forThisBuild(), QObject *parent = nullptr);

    QString name() const override { return QStringLiteral("TVmaze"); }
    QUrl homePage() const override { return QUrl(QStringLiteral("https://www.tvmaze.com")); }
    void search(const QString &name) override;
    void fetchDetails(qint64 id) override;
};

} // namespace lookup
