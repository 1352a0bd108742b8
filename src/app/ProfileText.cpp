/*
 * Holds a profile file as lines without their ends, plus the byte order mark and line end to
 * restore on output. find locates a section header, the section's first matching key line and the
 * place for a missing key; value, hasSection and setValue all go through it, and toBytes joins the
 * lines back. parseProfileInteger reads decimal or hexadecimal values as 32-bit integers.
 */
#include "app/ProfileText.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// Both sides are trimmed and compared without regard to case; the lengths count as well, so "ab"
// does not match "abc".
bool sameName(QByteArrayView left, QByteArrayView right)
{
    left = left.trimmed();
    right = right.trimmed();
    return qstrnicmp(left.data(), left.size(), right.data(), right.size()) == 0;
}

// For a line starting with "[", gives the trimmed text up to the first "]", or to the end without
// one: "[ Main ] x" gives "Main".
std::optional<QByteArrayView> sectionName(QByteArrayView line)
{
    line = line.trimmed();
    if (!line.startsWith('['))
        return std::nullopt;
    line = line.sliced(1);
    const qsizetype close = line.indexOf(']');
    return (close < 0 ? line : line.first(close)).trimmed();
}

bool isComment(QByteArrayView line)
{
    return line.trimmed().startsWith(';');
}

} // namespace

ProfileText::ProfileText(QByteArrayView bytes)
{
    if (bytes.startsWith(ByteOrderMark)) {
        m_byteOrderMark = ByteOrderMark;
        bytes = bytes.sliced(ByteOrderMark.size());
    }
    const qsizetype firstBreak = bytes.indexOf('\n');
    // CR LF is chosen when the first break follows a CR, or when there is no break at all (empty
    // or one-line text); LF otherwise, including a break at the very first byte.
    m_lineEnd = (firstBreak > 0 && bytes[firstBreak - 1] == '\r') || firstBreak < 0 ? QByteArray("\r\n")
                                                                                      : QByteArray("\n");
    if (bytes.isEmpty())
        return;
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty last piece; the piece is dropped and the
    // CRs chopped, leaving "a" and "b".
    m_lines = bytes.toByteArray().split('\n');
    if (m_lines.last().isEmpty()) // the final line end, not an empty line
        m_lines.removeLast();
    for (QByteArray &line : m_lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
}

bool ProfileText::isText(QByteArrayView bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 text counts as text.
        if ((byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F)
            return false;
    }
    return true;
}

ProfileText::KeyLine ProfileText::find(QByteArrayView section, QByteArrayView key) const
{
    KeyLine found;
    qsizetype i = 0;
    for (; i < m_lines.size(); ++i) {
        const std::optional<QByteArrayView> name = sectionName(m_lines[i]);
        if (name && sameName(*name, section))
            break;
    }
    if (i == m_lines.size())
        return found;
    found.sectionHeader = i;
    // Starting right after the header lets an empty section take a new key directly below it.
    found.insertAt = i + 1;
    // The section ends at the next header or the end of the text. Only the first matching key
    // counts, while insertAt keeps moving past every line with content, comments included, so a
    // new key goes before trailing blank lines.
    for (++i; i < m_lines.size() && !sectionName(m_lines[i]); ++i) {
        const QByteArray &line = m_lines[i];
        if (!line.trimmed().isEmpty())
            found.insertAt = i + 1; // after the section's last line with content
        const qsizetype equals = line.indexOf('=');
        if (found.keyLine < 0 && equals >= 0 && !isComment(line) && sameName(line.first(equals), key))
            found.keyLine = i;
    }
    return found;
}

bool ProfileText::hasSection(QByteArrayView section) const
{
    // Only the section header matters here; the key part of the result is ignored.
    return find(section, {}).sectionHeader >= 0;
}

std::optional<QByteArray> ProfileText::value(QByteArrayView section, QByteArrayView key) const
{
    const KeyLine found = find(section, key);
    if (found.keyLine < 0)
        return std::nullopt;
    const QByteArray &line = m_lines[found.keyLine];
    // The value is everything after the first "=", trimmed; one pair of matching quotes is
    // removed, so "'a b'" gives "a b" while "\"a'" keeps both.
    QByteArray text = line.sliced(line.indexOf('=') + 1).trimmed();
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.sliced(1, text.size() - 2);
    return text;
}

bool ProfileText::setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    const KeyLine found = find(section, key);
    if (found.keyLine >= 0) {
        // The key keeps its own spelling; only the value changes.
        QByteArray &line = m_lines[found.keyLine];
        // An identical line returns false, which spares ProfileFile a disk write; "k = 5" set to 5
        // still becomes "k=5" and counts as a change.
        const QByteArray rewritten = line.first(line.indexOf('=')).trimmed() + '=' + value.toByteArray();
        if (line == rewritten)
            return false;
        line = rewritten;
        return true;
    }
    const QByteArray line = key.toByteArray() + '=' + value.toByteArray();
    if (found.sectionHeader >= 0) {
        m_lines.insert(found.insertAt, line);
    } else {
        // A missing section is appended at the end of the text, spelled as the caller gives it.
        m_lines.append('[' + section.toByteArray() + ']');
        m_lines.append(line);
    }
    return true;
}

QByteArray ProfileText::toBytes() const
{
    // Every line, the last included, gets a line end, so a file that ended without one gains one.
    QByteArray bytes = m_byteOrderMark;
    for (const QByteArray &line : m_lines)
        bytes += line + m_lineEnd;
    return bytes;
}

std::optional<int> parseProfileInteger(QByteArrayView text)
{
    text = text.trimmed();
    bool negative = false;
    // The sign comes before any "$" or "0x", so "-$10" gives -16.
    if (text.startsWith('-') || text.startsWith('+')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith('$')) {
        base = 16;
        text = text.sliced(1);
    } else if (text.startsWith("0x") || text.startsWith("0X")) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return std::nullopt;

    const auto isDigit = [base](char c) { return base == 16 ? std::isxdigit(uchar(c)) : std::isdigit(uchar(c)); };
    // Every character must be a digit of the base, so inner spaces, a second sign or a stray
    // letter give nothing.
    if (!std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    bool converted = false;
    const quint64 magnitude = text.toByteArray().toULongLong(&converted, base);
    // Decimal allows up to 2147483647, or 2147483648 after a minus; hexadecimal allows any 32-bit
    // pattern.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : quint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    if (!converted || magnitude > limit)
        return std::nullopt;
    // Hexadecimal is a bit pattern; decimal a magnitude that fits by the check above.
    const auto pattern = static_cast<quint32>(negative ? 0u - quint32(magnitude) : quint32(magnitude));
    // "$FFFFFFFF" gives 0xFFFFFFFF, read as -1; "-2147483648" gives 0u - 0x80000000 = 0x80000000,
    // the lowest int.
    return static_cast<int>(pattern);
}
