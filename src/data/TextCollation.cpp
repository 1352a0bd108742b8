#include "data/TextCollation.h"

#include <QChar>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>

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

} // namespace

int compareCatalogueText(const char *left, int leftSize, const char *right, int rightSize)
{
    FoldedText a(left, leftSize);
    FoldedText b(right, rightSize);
    while (!a.atEnd() && !b.atEnd()) {
        const char32_t x = a.next();
        const char32_t y = b.next();
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (!a.atEnd())
        return 1;
    if (!b.atEnd())
        return -1;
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
