#pragma once

#include "update/ReleasePublisher.h"

#include <QString>

class QTextStream;

// The work of quindrelo-cli's update commands; their command lines are read above this layer.
namespace update {

// update-publish: writes a signed release as asked and says on `out` what it holds. Throws
// UpdateError.
void publishFromCommandLine(const PublishRequest &request, QTextStream &out);

// update-key: prints the public key of a private key file, for the build. Throws UpdateError.
void printPublicKey(const QString &privateKeyPath, QTextStream &out);

} // namespace update
