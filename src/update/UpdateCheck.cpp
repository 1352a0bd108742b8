#include "update/UpdateCheck.h"

#include "update/HttpFetch.h"
#include "update/UpdateLog.h"
#include "update/WebUpdate.h"

namespace update {

CheckOutcome checkForUpdate(const WebUpdate &settings, HttpFetch &fetch, const VersionNumber &running,
                            const QByteArray &publicKey, const UpdateLog &log)
{
    using Kind = CheckOutcome::Kind;
    CheckOutcome outcome;
    if (!settings.hasServer()) {
        outcome.detail = QStringLiteral("this build has no update server");
        return outcome;
    }
    log.write(QStringLiteral("Checking %1").arg(settings.URL.toDisplayString()));
    QByteArray text;
    const FetchResult fetched = fetch.fetch(settings.URL, MaximumDescriptionSize + 1024, text);
    if (!fetched.ok()) {
        outcome.kind = Kind::Unreachable;
        outcome.detail = fetched.detail;
        log.write(QStringLiteral("Server not reached: %1").arg(fetched.detail));
        return outcome;
    }
    VerifiedDescription verified = verifyDescription(text, publicKey);
    if (!verified.description) {
        outcome.kind = Kind::Refused;
        outcome.detail = verified.detail;
        log.write(QStringLiteral("Description refused: %1").arg(verified.detail));
        return outcome;
    }
    outcome.kind = verified.description->version > running ? Kind::NewVersion : Kind::UpToDate;
    log.write(QStringLiteral("Server has version %1, this program %2")
                  .arg(verified.description->version.toString(), running.toString()));
    outcome.description = std::move(verified.description);
    outcome.signedText = text;
    return outcome;
}

} // namespace update
