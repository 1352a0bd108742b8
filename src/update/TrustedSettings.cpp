/*
 * Supplies what the program trusts, fixed at build time, with environment overrides allowed only
 * when BuildSettings::TestBuild is set. testOverride is the single gate: in any other build it
 * returns empty, so each caller falls back to the built-in value or to nothing.
 */
#include "update/TrustedSettings.h"

#include "update/UpdateBuildSettings.h"

namespace update {

namespace {

constexpr int PublicKeySize = 32;

// A variable of the environment, read in a test build only.
QByteArray testOverride(const char *variable)
{
    if constexpr (BuildSettings::TestBuild)
        return qgetenv(variable);
    else
        return {};
}

} // namespace

bool isTestBuild()
{
    return BuildSettings::TestBuild;
}

QByteArray trustedPublicKey()
{
    const QByteArray fromEnvironment = testOverride("QUINDRELO_UPDATE_PUBLIC_KEY");
    const QByteArray encoded = fromEnvironment.isEmpty() ? QByteArray(BuildSettings::PublicKey) : fromEnvironment;
    // Surrounding whitespace is trimmed and decoding is strict. Any base64 error, or a decoded
    // length other than 32 bytes, gives an empty key.
    const auto decoded = QByteArray::fromBase64Encoding(encoded.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == PublicKeySize ? decoded.decoded : QByteArray();
}

QStringList scriptedWizardAnswers()
{
    // Scripted answers apply only when a test build also has an update address in its environment;
    // otherwise the list is empty.
    if (testOverride("QUINDRELO_UPDATE_URL").isEmpty())
        return {};
    return QString::fromUtf8(testOverride("QUINDRELO_UPDATE_WIZARD_ANSWERS")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace update
