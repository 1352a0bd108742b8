#pragma once

#include "app/ProgramText.h"
#include "update/UpdateDescription.h"

namespace update {

// A description as fetched from the server, checked: signature first, then the text. Nothing
// of an unverified text is read beyond its signature.
struct VerifiedDescription
{
    enum class Fault {
        None,
        NoKey,
        TooLarge,
        CutOff,   // the text ends mid-way through its signature section or a line
        Unsigned, // a whole text without a signature
        BadSignature,
        Malformed,
    };

    std::optional<UpdateDescription> description;
    Fault fault = Fault::None;
    ProgramText detail; // why, for the log and the message
};

// The largest signed description: the text and its signature section.
inline constexpr qint64 MaximumSignedDescriptionSize = MaximumDescriptionSize + 1024;

VerifiedDescription verifyDescription(const QByteArray &text, const QByteArray &publicKey);

} // namespace update
