/*
 * Maps RTF code-page and charset numbers to Unicode, and back for cp1252. Single-byte pages decode
 * through a 256-entry table that tableFor builds on first use and caches per code page. The table
 * starts as cp1252, and for other pages a QStringDecoder fills its high half one byte at a time.
 * Double-byte pages, and UTF-8, are decoded whole by a converter that makeDecoder finds by name.
 * When no name is known, the bytes fall back to the cp1252 table.
 */
#include "rtf/RtfCodePage.h"

#include <QStringDecoder>

namespace rtf {

namespace {

// cp1252 differs from Latin-1 only in 0x80..0x9F; undefined bytes keep their C1 value,
// as Windows does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes below 0x80 and from 0xA0 up map to the same code point. Only the 32 bytes in between go
// through the table.
char16_t cp1252ToUnicode(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
}

// Names under which ICU (behind QStringDecoder) knows a Windows code page.
QList<QByteArray> converterNames(int codePage)
{
    // Each case lists names to try in order, and makeDecoder takes the first one the converter
    // accepts. For example, 1251 reaches the default and tries windows-1251, then cp1251, then
    // IBM1251.
    switch (codePage) {
    case 65001: return {"UTF-8"};
    case 10000: return {"macintosh"};
    case 932: return {"windows-31j"};
    case 437: case 850: case 852: case 860: case 862: case 863: case 865: case 866:
        return {"IBM" + QByteArray::number(codePage), "cp" + QByteArray::number(codePage)};
    default:
        return {"windows-" + QByteArray::number(codePage), "cp" + QByteArray::number(codePage),
                "IBM" + QByteArray::number(codePage)};
    }
}

QStringDecoder makeDecoder(int codePage)
{
    for (const QByteArray &name : converterNames(codePage)) {
        // Stateless: the decoder keeps no state between decode calls, so each call decodes its
        // bytes alone.
        QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid())
            return decoder;
    }
    // An invalid decoder tells callers that none of the names was accepted.
    return QStringDecoder();
}

} // namespace

int codePageForCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;     // ANSI
    case 2: return 1252;     // Symbol: shown through cp1252, the nearest readable choice
    case 77: return 10000;   // Mac Roman
    case 128: return 932;    // Shift-JIS
    case 129: return 949;    // Hangul
    case 130: return 1361;   // Johab
    case 134: return 936;    // GB2312
    case 136: return 950;    // Big5
    case 161: return 1253;   // Greek
    case 162: return 1254;   // Turkish
    case 163: return 1258;   // Vietnamese
    case 177: return 1255;   // Hebrew
    case 178: return 1256;   // Arabic
    case 186: return 1257;   // Baltic
    case 204: return 1251;   // Cyrillic
    case 222: return 874;    // Thai
    case 238: return 1250;   // Eastern European
    case 254: return 437;    // PC 437
    case 255: return 850;    // OEM
    default: return 0;       // 1 (default charset) and unknown values follow the document
    }
}

int cp1252ByteFor(char16_t ch)
{
    // ASCII and the range from 0xA0 to 0xFF map to themselves; for example, U+00E9 gives byte
    // 0xE9.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i) {
        // The C1 placeholders are not real characters: never use them as a fallback.
        if (kCp1252High[i] == ch && ch >= 0x100)
            return 0x80 + i;
    }
    // -1 also covers code points 0x80 to 0x9F, which fail both tests.
    return -1;
}

bool CodePageDecoder::isDoubleByte(int codePage)
{
    switch (codePage) {
    // 65001 is listed here so that UTF-8 text goes through the converter, which joins multi-byte
    // sequences, rather than through the per-byte table.
    case 932: case 936: case 949: case 950: case 1361: case 65001:
        return true;
    default:
        return false;
    }
}

bool CodePageDecoder::isLeadByte(int codePage, unsigned char b)
{
    switch (codePage) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936: case 949: case 950: return b >= 0x81 && b <= 0xFE;
    case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xF9);
    // For 65001, any byte from 0xC0 up counts as a lead byte.
    case 65001: return b >= 0xC0;
    default: return false;
    }
}

const CodePageDecoder::Table &CodePageDecoder::tableFor(int codePage)
{
    // Tables are cached by code page, so each one is built once per decoder. The shared_ptr keeps
    // each table at a fixed address while the hash grows, so the returned reference stays valid.
    auto it = m_tables.constFind(codePage);
    if (it != m_tables.constEnd())
        return **it;

    auto table = std::make_shared<Table>();
    for (int b = 0; b < 256; ++b)
        (*table)[b] = cp1252ToUnicode(static_cast<unsigned char>(b));
    // cp1252, and any page whose converter cannot be found, keep the plain cp1252 table.
    if (codePage != kCodePageAnsi) {
        QStringDecoder decoder = makeDecoder(codePage);
        if (decoder.isValid()) {
            for (int b = 0x80; b < 256; ++b) {
                const char byte = static_cast<char>(b);
                // Each byte is decoded alone. A result that is not exactly one UTF-16 unit
                // (nothing, or a pair) becomes U+FFFD.
                const QString s = decoder.decode(QByteArrayView(&byte, 1));
                (*table)[b] = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
            }
        }
    }
    m_tables.insert(codePage, table);
    return *table;
}

void CodePageDecoder::decode(int codePage, const QByteArray &bytes, QString &out)
{
    if (isDoubleByte(codePage)) {
        QStringDecoder decoder = makeDecoder(codePage);
        if (decoder.isValid()) {
            out += decoder.decode(bytes);
            return;
        }
        // No converter is known for this double-byte page, so its bytes fall back to the cp1252
        // table one by one.
        codePage = kCodePageAnsi;
    }
    const Table &table = tableFor(codePage);
    const qsizetype start = out.size();
    // Grows out once and writes in place: one UTF-16 unit per byte, after whatever out already
    // held.
    out.resize(start + bytes.size());
    char16_t *dst = reinterpret_cast<char16_t *>(out.data()) + start;
    for (char c : bytes)
        *dst++ = table[static_cast<unsigned char>(c)];
}

} // namespace rtf
