#include "data/TextCollation.h"

#include <QChar>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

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

// Walks the folded code points of one text.
class FoldedText
{
public:
    FoldedText(const char *text, int size)
        : m_p(reinterpret_cast<const unsigned char *>(text))
        , m_end(m_p + size)
    {
    }

    bool atEnd() const { return m_pending == 0 && m_p == m_end; }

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
    const unsigned char *m_p;
    const unsigned char *m_end;
    char32_t m_pending = 0;
};

int collate(void *, int leftSize, const void *left, int rightSize, const void *right)
{
    return compareCatalogueText(static_cast<const char *>(left), leftSize, static_cast<const char *>(right), rightSize);
}

// Appends one code point as UTF-8.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Folded as the collation compares, and a letter that follows itself taken once: the search then
// finds "Acção" (the older spelling) for "acao" as well as "Ação". Written into `out`, which keeps
// its room from one text to the next.
void foldUtf8Into(std::string &out, const char *text, int size)
{
    out.clear();
    out.reserve(static_cast<size_t>(size));
    FoldedText folded(text, size);
    char32_t previous = 0;
    while (!folded.atEnd()) {
        const char32_t c = folded.next();
        const bool letter = c < 0x80 ? (c >= 'a' && c <= 'z') : QChar::isLetter(c);
        if (!(letter && c == previous))
            appendUtf8(out, c);
        previous = c;
    }
}

void foldFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // One buffer for every row, so a search allocates nothing per row. The result is copied
    // (SQLITE_TRANSIENT) into the engine's register, whose room is reused from row to row too:
    // handing out the buffer itself would let two calls in one expression share it.
    thread_local std::string folded;
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    foldUtf8Into(folded, text, sqlite3_value_bytes(arguments[0]));
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

QString foldCatalogueText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string folded;
    foldUtf8Into(folded, utf8.constData(), static_cast<int>(utf8.size()));
    return QString::fromUtf8(folded.data(), static_cast<qsizetype>(folded.size()));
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
    // Most names are ASCII: those bytes compare lower-cased, one by one. The first byte that is
    // not ASCII on either side hands over to the folding walk, from the same place in both texts
    // (an ASCII character folds to exactly one).
    const auto *a = reinterpret_cast<const unsigned char *>(left);
    const auto *b = reinterpret_cast<const unsigned char *>(right);
    const int common = std::min(leftSize, rightSize);
    int same = 0;
    for (; same < common; ++same) {
        const unsigned char x = a[same];
        const unsigned char y = b[same];
        if ((x | y) & 0x80)
            break;
        if (x != y) {
            const unsigned char lowerX = (x >= 'A' && x <= 'Z') ? x + 32 : x;
            const unsigned char lowerY = (y >= 'A' && y <= 'Z') ? y + 32 : y;
            if (lowerX != lowerY)
                return lowerX < lowerY ? -1 : 1;
        }
    }
    if (same < common) {
        FoldedText restOfLeft(left + same, leftSize - same);
        FoldedText restOfRight(right + same, rightSize - same);
        while (!restOfLeft.atEnd() && !restOfRight.atEnd()) {
            const char32_t x = restOfLeft.next();
            const char32_t y = restOfRight.next();
            if (x != y)
                return x < y ? -1 : 1;
        }
        if (!restOfLeft.atEnd())
            return 1;
        if (!restOfRight.atEnd())
            return -1;
    } else if (leftSize != rightSize) {
        return leftSize < rightSize ? -1 : 1; // the longer one goes on with a character of its own
    }
    if (const int bytes = std::memcmp(left, right, static_cast<size_t>(common)))
        return bytes;
    return leftSize - rightSize;
}

bool installCatalogueCollation(sqlite3 *database)
{
    foldTable(); // built once, before the first comparison
    return sqlite3_create_collation(database, "NOCASE", SQLITE_UTF8, nullptr, &collate) == SQLITE_OK;
}
