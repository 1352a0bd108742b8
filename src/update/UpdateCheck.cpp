/*
 * Runs one new-version check. start either queues a NoServer outcome on the event loop or starts
 * HttpFetch on the configured URL, with the signed-description size limit and the deadline.
 * HttpFetch::finished lands in fetched. That method maps each fetch status to an outcome kind,
 * verifies the body with the stored public key and compares versions. m_pendingNoServer is shared
 * by the queued lambda and abort, so the NoServer outcome is emitted once.
 */
#include "update/UpdateCheck.h"

#include "update/HttpFetch.h"
#include "update/UpdateLog.h"
#include "update/WebUpdate.h"

#include <QTimer>

namespace update {

UpdateCheck::UpdateCheck(const WebUpdate &settings, const UpdateLog &log, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_log(log)
    , m_fetch(new HttpFetch(settings, this))
{
    connect(m_fetch, &HttpFetch::finished, this, &UpdateCheck::fetched);
}

bool UpdateCheck::isRunning() const
{
    // A check counts as running while the fetch runs or while a NoServer outcome is still queued.
    return m_fetch->isRunning() || m_pendingNoServer;
}

void UpdateCheck::start(const VersionNumber &running, const QByteArray &publicKey, int deadlineMs)
{
    // Kept for fetched, which runs later from the event loop.
    m_running = running;
    m_publicKey = publicKey;
    if (!m_settings.hasServer()) {
        m_pendingNoServer = true;
        // A zero-delay timer makes finished follow start from the event loop even when there is
        // nothing to fetch. The exchange leaves the lambda silent if abort has already emitted the
        // outcome.
        QTimer::singleShot(0, this, [this] {
            if (!std::exchange(m_pendingNoServer, false))
                return;
            CheckOutcome outcome;
            outcome.detail = ProgramText("CheckNoServer");
            emit finished(outcome);
        });
        return;
    }
    m_log.write(QStringLiteral("Checking %1").arg(m_settings.URL.toDisplayString()));
    m_fetch->start(m_settings.URL, MaximumSignedDescriptionSize, deadlineMs);
}

void UpdateCheck::abort()
{
    // A queued NoServer outcome is emitted at once and the flag is cleared, so the pending timer
    // lambda later does nothing.
    if (std::exchange(m_pendingNoServer, false)) {
        CheckOutcome outcome;
        outcome.detail = ProgramText("CheckNoServer");
        emit finished(outcome);
        return;
    }
    m_fetch->abort();
}

void UpdateCheck::fetched(const FetchResult &result)
{
    using Kind = CheckOutcome::Kind;
    using Status = FetchResult::Status;
    CheckOutcome outcome;
    // Sets the kind and detail, logs the English detail after the given prefix, and emits; each
    // case returns this void call to end fetched.
    const auto fail = [&](Kind kind, const ProgramText &detail, const char *logged) {
        outcome.kind = kind;
        outcome.detail = detail;
        m_log.write(QLatin1String(logged) + detail.in(ProgramText::English));
        emit finished(outcome);
    };
    switch (result.status) {
    case Status::Ok:
        break;
    case Status::TooSlow:
        return fail(Kind::TooSlow, result.detail, "Server too slow: ");
    case Status::CutOff:
        return fail(Kind::CutOff, result.detail, "Description cut off: ");
    case Status::HttpError:
        // The server is there: an address that it does not serve is a fault to tell, not a
        // connection to wait for.
        return fail(Kind::NotServed, result.detail, "Description not served: ");
    case Status::TooLarge:
        // Not a server out of reach: it answered with more than a description may hold.
        return fail(Kind::Refused,
                    ProgramText("VerifyTooLarge", {ProgramText::number(MaximumSignedDescriptionSize)}),
                    "Description refused: ");
    default:
        // Every other fetch status is reported as Unreachable.
        return fail(Kind::Unreachable, result.detail, "Server not reached: ");
    }
    const QByteArray text = m_fetch->body();
    VerifiedDescription verified = verifyDescription(text, m_publicKey);
    if (!verified.description) {
        if (verified.fault == VerifiedDescription::Fault::CutOff)
            return fail(Kind::CutOff, verified.detail, "Description cut off: ");
        return fail(Kind::Refused, verified.detail, "Description refused: ");
    }
    // Only a strictly greater version counts as new; an equal or older one is UpToDate.
    outcome.kind = verified.description->version > m_running ? Kind::NewVersion : Kind::UpToDate;
    m_log.write(QStringLiteral("Server has version %1, this program %2")
                    .arg(verified.description->version.toString(), m_running.toString()));
    outcome.description = std::move(verified.description);
    // The bytes kept are the ones verifyDescription checked, not a re-serialised text.
    outcome.signedText = text;
    emit finished(outcome);
}

} // namespace update
