// libFuzzer target for the update description: no text may crash or hang the parser or the
// signature check, and what the parser accepts must write back to a text that parses the same.

#include "update/DescriptionSignature.h"
#include "update/UpdateDescription.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));

    // The signature split and check see server bytes before anything else does.
    static const QByteArray somePublicKey(32, '\x11');
    if (const auto parts = update::splitSignedText(text))
        update::verifySignature(parts->body, parts->signature, somePublicKey);

    const update::ParsedDescription parsed = update::parseDescription(text);
    if (!parsed.description)
        return 0;
    const update::ParsedDescription again = update::parseDescription(parsed.description->toText());
    if (!again.description || !(*again.description == *parsed.description))
        std::abort();
    return 0;
}
