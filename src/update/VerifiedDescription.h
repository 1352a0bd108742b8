#pragma once

#include "app/ProgramText.h"
#include "update/UpdateDescription.h"

namespace update {

// A description as fetched from the server, checked: signature first, then the text. Nothing
// of an unverified text is read beyond its signature.
struct VerifiedDescription
{
    enum class Fault { None, NoKey, Unsigned, BadSignature, Malformed };

    std::optional<UpdateDescription> description;
    Fault fault = Fault::None;
    ProgramText detail; // why, for the log and the message
};

VerifiedDescription verifyDescription(const QByteArray &text, const QByteArray &publicKey);

} // namespace update
