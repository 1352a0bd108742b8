#include "data/TextCollation.h"

#include <QChar>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// A folded character: up to two code points ("ß" folds to "ss").
struct Folded
{
    char32_t first = 0;
    char32_t second = 0;
};

constexpr char32_t TableEnd = 0x250; // Latin-1 Supplement and Latin Extended-A/B

Folded foldSlow(char32_t codePoint)
{
    switch (codePoint) {
    case U'ß': return {U's', U's'};
    case U'æ': case U'Æ': return {U'a', U'e'};
    case U'œ': case U'Œ': return {U'o', U'e'};
    case U'ø': case U'Ø': return {U'o', 0};
    case U'đ': case U'Đ': return {U'd', 0};
    case U'ł': case U'Ł': return {U'l', 0};
    default: break;
    }
    char32_t folded = QChar::toCaseFolded(codePoint);
    // Strip accents: the first character of a canonical decomposition is the base letter.
    if (QChar::decompositionTag(folded) == QChar::Canonical) {
        const QString parts = QChar::decomposition(folded);
        if (!parts.isEmpty())
            folded = QChar::toCaseFolded(parts.at(0).unicode());
    }
    return {folded, 0};
}

const std::array<Folded, TableEnd> &foldTable()
{
    static const std::array<Folded, TableEnd> table = [] {
        std::array<Folded, TableEnd> built{};
        for (char32_t c = 0; c < TableEnd; ++c)
            built[c] = c < 0x80 ? Folded{static_cast<char32_t>((c >= 'A' && c <= 'Z') ? c + 32 : c), 0} : foldSlow(c);
        return built;
    }();
    return table;
}

Folded fold(char32_t codePoint)
{
    if (codePoint < TableEnd)
        return foldTable()[codePoint];
    return foldSlow(codePoint);
}

// Reads one code point of UTF-8; malformed bytes are taken one by one as their own values.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char lead = *p++;
    if (lead < 0x80)
        return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || end - p < extra)
        return lead;
    char32_t value = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return lead;
        value = (value << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return value;
}

constexpr std::array<unsigned char, 128> asciiFolded = [] {
    std::array<unsigned char, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[size_t(c)] = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    return table;
}();

// Walks the folded code points of one text.
class FoldedText
{
public:
    FoldedText(const char *text, int size)
        : m_begin(reinterpret_cast<const unsigned char *>(text))
        , m_p(m_begin)
        , m_end(m_p + size)
    {
    }

    bool atEnd() const { return m_pending == 0 && m_p == m_end; }
    // The second half of a character that folds to two is still to come.
    bool pending() const { return m_pending != 0; }
    // The bytes of the text read so far, and those still to read.
    int consumed() const { return int(m_p - m_begin); }
    int remaining() const { return int(m_end - m_p); }
    const unsigned char *position() const { return m_p; }
    // Passes over bytes already compared (ASCII ones, each its own folded character).
    void skip(int bytes) { m_p += bytes; }

    char32_t next()
    {
        if (m_pending) {
            const char32_t value = m_pending;
            m_pending = 0;
            return value;
        }
        const unsigned char byte = *m_p;
        if (byte < 0x80) { // the common case, kept short
            ++m_p;
            return (byte >= 'A' && byte <= 'Z') ? byte + 32 : byte;
        }
        const Folded folded = fold(nextCodePoint(m_p, m_end));
        m_pending = folded.second;
        return folded.first;
    }

private:
    const unsigned char *m_begin;
    const unsigned char *m_p;
    const unsigned char *m_end;
    char32_t m_pending = 0;
};

int collate(void *, int leftSize, const void *left, int rightSize, const void *right)
{
    return compareCatalogueText(static_cast<const char *>(left), leftSize, static_cast<const char *>(right), rightSize);
}

// Writes one code point as UTF-8 at `out`; returns the place after it.
char *appendUtf8(char *out, char32_t c)
{
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Folded as the collation compares, and a letter that follows itself taken once: the search then
// finds "Acção" (the older spelling) for "acao" as well as "Ação". Written into `out` from its
// start; returns the length. `out` must hold 2 × size bytes: a character's folded form takes at
// most twice its bytes ("ß", two bytes, is "ss"; a two-byte letter may fold to a three-byte one).
size_t foldUtf8Into(char *out, const char *text, int size)
{
    char *written = out;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const auto *end = p + size;
    char32_t previous = 0;
    while (p < end) {
        if (*p < 0x80) { // ASCII, the common case
            const unsigned char c = asciiFolded[*p++];
            if (!(c == previous && c >= 'a' && c <= 'z'))
                *written++ = static_cast<char>(c);
            previous = c;
            continue;
        }
        FoldedText folded(reinterpret_cast<const char *>(p), int(end - p));
        // One character (which may fold to two): the walk stops when its bytes are used.
        const unsigned char *const start = p;
        do {
            const char32_t c = folded.next();
            const bool letter = c < 0x80 ? (c >= 'a' && c <= 'z') : QChar::isLetter(c);
            if (!(letter && c == previous))
                written = appendUtf8(written, c);
            previous = c;
        } while (folded.pending());
        p = start + folded.consumed();
    }
    return size_t(written - out);
}

// Room for the folded texts of the search: a few buffers taken in turn, so that the text handed to
// the engine lives on while the next rows are folded into the other buffers. The engine uses a
// result before the next call in any comparison of one folded text with another text (LIKE, =,
// <); an expression holding more than four folded texts at once would need more.
class FoldBuffers
{
public:
    char *next(size_t bytes)
    {
        std::vector<char> &buffer = m_buffers[m_turn++ % m_buffers.size()];
        if (buffer.size() < bytes)
            buffer.resize(bytes);
        return buffer.data();
    }

private:
    std::array<std::vector<char>, 4> m_buffers;
    size_t m_turn = 0;
};

void foldFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // No allocation and no copy per row: the engine reads the folded text where it was written.
    thread_local FoldBuffers buffers;
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const int size = sqlite3_value_bytes(arguments[0]);
    char *out = buffers.next(2 * size_t(size) + 1);
    sqlite3_result_text64(context, out, foldUtf8Into(out, text, size), SQLITE_STATIC, SQLITE_UTF8);
}

} // namespace

QString foldCatalogueText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::vector<char> folded(2 * size_t(utf8.size()) + 1);
    const size_t size = foldUtf8Into(folded.data(), utf8.constData(), static_cast<int>(utf8.size()));
    return QString::fromUtf8(folded.data(), static_cast<qsizetype>(size));
}

bool installCatalogueFolding(sqlite3 *database)
{
    foldTable();
    return sqlite3_create_function_v2(database, "catalogue_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, &foldFunction, nullptr, nullptr, nullptr)
           == SQLITE_OK;
}

int compareCatalogueText(const char *left, int leftSize, const char *right, int rightSize)
{
    FoldedText a(left, leftSize);
    FoldedText b(right, rightSize);
    while (true) {
        // Most characters are ASCII: runs of them compare lower-cased byte by byte, eight bytes at
        // a time while they are equal. A byte that is not ASCII on either side is folded by the
        // walk below, one character, and then the runs go on.
        if (!a.pending() && !b.pending()) {
            const unsigned char *x = a.position();
            const unsigned char *y = b.position();
            const int common = std::min(a.remaining(), b.remaining());
            int same = 0;
            constexpr quint64 highBits = 0x8080808080808080ull;
            for (quint64 wordX, wordY; same + 8 <= common; same += 8) {
                std::memcpy(&wordX, x + same, 8);
                std::memcpy(&wordY, y + same, 8);
                if (wordX != wordY || ((wordX | wordY) & highBits))
                    break;
            }
            for (; same < common; ++same) {
                const unsigned char byteX = x[same];
                const unsigned char byteY = y[same];
                if ((byteX | byteY) & 0x80)
                    break;
                if (byteX != byteY && asciiFolded[byteX] != asciiFolded[byteY])
                    return asciiFolded[byteX] < asciiFolded[byteY] ? -1 : 1;
            }
            a.skip(same);
            b.skip(same);
        }
        if (a.atEnd() || b.atEnd())
            break;
        const char32_t x = a.next();
        const char32_t y = b.next();
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (!a.atEnd())
        return 1;
    if (!b.atEnd())
        return -1;
    // Equal when folded: the bytes decide, so that the order is always the same.
    const int common = std::min(leftSize, rightSize);
    if (const int bytes = std::memcmp(left, right, static_cast<size_t>(common)))
        return bytes;
    return leftSize - rightSize;
}

bool installCatalogueCollation(sqlite3 *database)
{
    foldTable(); // built once, before the first comparison
    return sqlite3_create_collation(database, "NOCASE", SQLITE_UTF8, nullptr, &collate) == SQLITE_OK;
}
