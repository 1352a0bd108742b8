/*
 * Carries out the update-publish and update-key commands. The first publishes through
 * publishRelease and prints a one-line summary; the second loads a private key and prints its
 * public key in base64.
 */
#include "update/UpdateCli.h"

#include "update/DescriptionSignature.h"

#include <QDir>
#include <QTextStream>

namespace update {

void publishFromCommandLine(const PublishRequest &request, QTextStream &out)
{
    const UpdateDescription description = publishRelease(request);
    // Builds the same path that publishRelease writes:
    // releaseFolder/ReleaseSubfolder/DescriptionFileName.
    const QString path = QDir(QDir(request.releaseFolder).filePath(ReleaseSubfolder)).filePath(DescriptionFileName);
    out << "Published version " << description.version.toString() << ": " << description.files.size() << " files, "
        << description.cabinets.size() << " cabinets, signed in " << path << ".\n";
}

void printPublicKey(const QString &privateKeyPath, QTextStream &out)
{
    const SigningKey key(privateKeyPath);
    // Base64 is the form trustedPublicKey decodes and checks for 32 bytes.
    out << key.publicKey().toBase64() << '\n';
}

} // namespace update
