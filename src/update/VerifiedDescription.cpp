/*
 * Checks from the cheapest to the costliest: the key, the size, the split into body and signature,
 * the signature, and only then the parse. No part of an unsigned or wrongly signed text reaches
 * the parser. Each refusal carries its own fault and message.
 */
#include "update/VerifiedDescription.h"

#include "update/DescriptionSignature.h"

namespace update {

VerifiedDescription verifyDescription(const QByteArray &text, const QByteArray &publicKey)
{
    using Fault = VerifiedDescription::Fault;
    if (publicKey.isEmpty())
        return {std::nullopt, Fault::NoKey, ProgramText("VerifyNoKey")};
    if (text.size() > MaximumSignedDescriptionSize)
        return {std::nullopt, Fault::TooLarge,
                ProgramText("VerifyTooLarge", {ProgramText::number(MaximumSignedDescriptionSize)})};
    const std::optional<SignedText> parts = splitSignedText(text);
    if (!parts) {
        // Tells a text cut off in transfer from one that never had a signature.
        if (endsMidway(text))
            return {std::nullopt, Fault::CutOff, ProgramText("VerifyCutOff")};
        return {std::nullopt, Fault::Unsigned, ProgramText("VerifyUnsigned")};
    }
    if (!verifySignature(parts->body, parts->signature, publicKey))
        return {std::nullopt, Fault::BadSignature, ProgramText("VerifyBadSignature")};
    ParsedDescription parsed = parseDescription(parts->body);
    if (!parsed.description)
        return {std::nullopt, Fault::Malformed, ProgramText("VerifyMalformed", {parsed.error})};
    return {std::move(parsed.description), Fault::None, {}};
}

} // namespace update
