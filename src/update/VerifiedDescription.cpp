#include "update/VerifiedDescription.h"

#include "update/DescriptionSignature.h"

namespace update {

VerifiedDescription verifyDescription(const QByteArray &text, const QByteArray &publicKey)
{
    using Fault = VerifiedDescription::Fault;
    if (publicKey.isEmpty())
        return {std::nullopt, Fault::NoKey, QStringLiteral("this build holds no key to verify updates with")};
    if (text.size() > MaximumDescriptionSize + 1024)
        return {std::nullopt, Fault::Malformed, QStringLiteral("the description is too large")};
    const std::optional<SignedText> parts = splitSignedText(text);
    if (!parts)
        return {std::nullopt, Fault::Unsigned, QStringLiteral("the description carries no signature")};
    if (!verifySignature(parts->body, parts->signature, publicKey))
        return {std::nullopt, Fault::BadSignature, QStringLiteral("the description's signature does not verify")};
    ParsedDescription parsed = parseDescription(parts->body);
    if (!parsed.description)
        return {std::nullopt, Fault::Malformed, parsed.error};
    return {std::move(parsed.description), Fault::None, {}};
}

} // namespace update
