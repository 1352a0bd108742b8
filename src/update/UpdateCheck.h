#pragma once

#include "update/UpdateDescription.h"
#include "update/VerifiedDescription.h"

namespace update {

struct WebUpdate;
class HttpFetch;
class UpdateLog;

// What asking the server gave.
struct CheckOutcome
{
    enum class Kind {
        NoServer,    // this build has no update address
        Unreachable, // the description could not be fetched (down, 404, time-out, ...)
        Refused,     // fetched, but its signature or text did not pass
        UpToDate,    // it announces no newer version
        NewVersion,  // it announces a newer version
    };
    Kind kind = Kind::NoServer;
    QString detail;
    std::optional<UpdateDescription> description;
    QByteArray signedText; // the verified description as fetched, for the staging folder
};

// Fetches the description, verifies its signature with publicKey and compares its version with
// `running` (the new-version check; nothing is changed).
CheckOutcome checkForUpdate(const WebUpdate &settings, HttpFetch &fetch, const VersionNumber &running,
                            const QByteArray &publicKey, const UpdateLog &log);

} // namespace update
