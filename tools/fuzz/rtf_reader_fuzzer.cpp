// libFuzzer target for the RTF reader: no input may crash it, hang it or grow memory without
// bound, and what the writer makes of the result must read back to the same text.

#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray rtf(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = rtfToPlainText(rtf);

    QTextDocument doc;
    const RtfReadResult result = RtfReader::read(rtf, &doc);
    if (result.ok != looksLikeRtf(rtf))
        std::abort();
    if (!result.ok)
        return 0;
    if (rtfDocumentText(doc) != text) {
        std::fprintf(stderr, "document text differs from rtfToPlainText\n");
        std::abort();
    }

    // Within limits (small ones, so that the fuzzer reaches them): never more than the limits
    // allow, and the whole text when no limit was reached.
    QTextDocument bounded;
    const RtfReadLimits limits{500, 20, 40};
    const RtfReadResult within = RtfReader::read(rtf, &bounded, limits);
    const QString boundedText = rtfDocumentText(bounded);
    if (!within.ok || bounded.blockCount() > limits.paragraphs
        || bounded.characterCount() - 1 > limits.characters + limits.characters / limits.longestWord + limits.paragraphs) {
        std::fprintf(stderr, "a read within limits went beyond them\n");
        std::abort();
    }
    if (!within.cut && !within.wordsBroken && boundedText != text) {
        std::fprintf(stderr, "a read within limits that reached none lost text\n");
        std::abort();
    }

    const QByteArray written = RtfWriter::write(doc);
    for (char c : written) {
        if (static_cast<unsigned char>(c) > 0x7F)
            std::abort();   // the writer promises 7-bit output
    }
    if (rtfToPlainText(written) != text) {
        std::fprintf(stderr, "round trip changed the text\n");
        std::abort();
    }
    return 0;
}
