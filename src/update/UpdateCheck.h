#pragma once

#include "app/ProgramText.h"
#include "update/UpdateDescription.h"
#include "update/VerifiedDescription.h"

#include <QObject>

namespace update {

struct WebUpdate;
class HttpFetch;
class UpdateLog;

// What asking the server gave.
struct CheckOutcome
{
    enum class Kind {
        NoServer,    // this build has no update address
        Unreachable, // no answer came (down, time-out, untrusted certificate, cancelled, ...)
        NotServed,   // the server answered, but with an HTTP error (404, 500, ...) for the description
        TooSlow,     // the server sent it too slowly to end by the deadline
        CutOff,      // it arrived incomplete: less than the server announced, or ending mid-way
        Refused,     // fetched, but its size, signature or text did not pass
        UpToDate,    // it announces no newer version
        NewVersion,  // it announces a newer version
    };
    Kind kind = Kind::NoServer;
    ProgramText detail;
    std::optional<UpdateDescription> description;
    QByteArray signedText; // the verified description as fetched, for the staging folder
};

// The new-version check: fetches the description, verifies its signature with publicKey and
// compares its version with `running`; nothing is changed. start() returns at once and
// finished() follows, from the event loop.
class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    UpdateCheck(const WebUpdate &settings, const UpdateLog &log, QObject *parent = nullptr);

    void start(const VersionNumber &running, const QByteArray &publicKey, int deadlineMs);
    bool isRunning() const;
    // Ends a check that runs: finished() (Unreachable, cancelled) is emitted before it returns.
    void abort();

signals:
    void finished(const update::CheckOutcome &outcome);

private:
    void fetched(const struct FetchResult &result);

    const WebUpdate &m_settings;
    const UpdateLog &m_log;
    HttpFetch *m_fetch;
    VersionNumber m_running;
    QByteArray m_publicKey;
    bool m_pendingNoServer = false;
};

} // namespace update
