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
    return m_fetch->isRunning() || m_pendingNoServer;
}

void UpdateCheck::start(const VersionNumber &running, const QByteArray &publicKey)
{
    m_running = running;
    m_publicKey = publicKey;
    if (!m_settings.hasServer()) {
        m_pendingNoServer = true;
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
    m_fetch->start(m_settings.URL, MaximumDescriptionSize + 1024);
}

void UpdateCheck::abort()
{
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
    CheckOutcome outcome;
    if (!result.ok()) {
        outcome.kind = Kind::Unreachable;
        outcome.detail = result.detail;
        m_log.write(QStringLiteral("Server not reached: %1").arg(result.detail.in(ProgramText::English)));
        emit finished(outcome);
        return;
    }
    const QByteArray text = m_fetch->body();
    VerifiedDescription verified = verifyDescription(text, m_publicKey);
    if (!verified.description) {
        outcome.kind = Kind::Refused;
        outcome.detail = verified.detail;
        m_log.write(QStringLiteral("Description refused: %1").arg(verified.detail.in(ProgramText::English)));
        emit finished(outcome);
        return;
    }
    outcome.kind = verified.description->version > m_running ? Kind::NewVersion : Kind::UpToDate;
    m_log.write(QStringLiteral("Server has version %1, this program %2")
                    .arg(verified.description->version.toString(), m_running.toString()));
    outcome.description = std::move(verified.description);
    outcome.signedText = text;
    emit finished(outcome);
}

} // namespace update
