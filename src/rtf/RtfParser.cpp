#include "rtf/RtfParser.h"

#include "rtf/RtfCodePage.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtf {

namespace {

// Groups deeper than this still nest correctly (they are counted), but they no longer get a
// state of their own: deep nesting costs neither stack nor memory.
constexpr int kMaxDepth = 512;
// Longest keyword kept; RTF allows 32 letters, longer ones are read past and ignored.
constexpr int kMaxKeyword = 32;
// Bounds that keep absurd parameters from reaching the document layout.
constexpr int kMaxTwips = 31680;       // 22 inches
constexpr int kMaxHalfPoints = 3276;   // 1638 points
constexpr int kMaxUnicodeSkip = 255;

// What the keyword table maps RTF words to. Several words can share one value; for example,
// nestcell and cell both give Cell.
enum class Kw {
    // Destinations
    FontTable, ColorTable, Upr, Ud, FieldResult, Skip,
    // Document
    Ansi, Mac, Pc, Pca, AnsiCpg, DefaultFont, Bin,
    // Fonts and colours inside their tables
    Font, FontCharset, FontCodePage, Red, Green, Blue,
    // Characters
    Unicode, UnicodeSkip, Par, Line, Tab, Cell, Row, Sect, Page,
    EmDash, EnDash, Bullet, LQuote, RQuote, LDblQuote, RDblQuote, EmSpace, EnSpace,
    QmSpace, Zwj, Zwnj, LtrMark, RtlMark,
    // Character formatting
    Plain, Bold, Italic, Underline, UnderlineNone, Strike, Hidden, Caps, SmallCaps,
    Super, Sub, NoSuperSub, FontSize, ForeColor, LowAnsi, HighAnsi, DoubleByte, AssocLtr,
    AssocRtl, AssocFont, AssocFontSize,
    // Paragraph formatting
    Pard, AlignLeft, AlignRight, AlignCenter, AlignJustify, LeftIndent, RightIndent,
    FirstIndent, SpaceBefore, SpaceAfter,
};

// Built once, on the first call. The string_view keys point at string literals, so they stay valid
// for the life of the program.
const std::unordered_map<std::string_view, Kw> &keywords()
{
    static const std::unordered_map<std::string_view, Kw> table = [] {
        std::unordered_map<std::string_view, Kw> t = {
            {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColorTable}, {"upr", Kw::Upr},
            {"ud", Kw::Ud}, {"fldrslt", Kw::FieldResult},
            {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca},
            {"ansicpg", Kw::AnsiCpg}, {"deff", Kw::DefaultFont}, {"bin", Kw::Bin},
            {"f", Kw::Font}, {"fcharset", Kw::FontCharset}, {"cpg", Kw::FontCodePage},
            {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue},
            {"u", Kw::Unicode}, {"uc", Kw::UnicodeSkip}, {"par", Kw::Par}, {"line", Kw::Line},
            {"tab", Kw::Tab}, {"cell", Kw::Cell}, {"nestcell", Kw::Cell}, {"row", Kw::Row},
            {"nestrow", Kw::Row}, {"sect", Kw::Sect}, {"page", Kw::Page},
            {"emdash", Kw::EmDash}, {"endash", Kw::EnDash}, {"bullet", Kw::Bullet},
            {"lquote", Kw::LQuote}, {"rquote", Kw::RQuote}, {"ldblquote", Kw::LDblQuote},
            {"rdblquote", Kw::RDblQuote}, {"emspace", Kw::EmSpace}, {"enspace", Kw::EnSpace},
            {"qmspace", Kw::QmSpace}, {"zwj", Kw::Zwj}, {"zwnj", Kw::Zwnj},
            {"ltrmark", Kw::LtrMark}, {"rtlmark", Kw::RtlMark},
            {"plain", Kw::Plain}, {"b", Kw::Bold}, {"i", Kw::Italic}, {"ul", Kw::Underline},
            {"ulnone", Kw::UnderlineNone}, {"strike", Kw::Strike}, {"striked", Kw::Strike},
            {"v", Kw::Hidden}, {"caps", Kw::Caps}, {"scaps", Kw::SmallCaps},
            {"super", Kw::Super}, {"sub", Kw::Sub}, {"nosupersub", Kw::NoSuperSub},
            {"fs", Kw::FontSize}, {"cf", Kw::ForeColor}, {"loch", Kw::LowAnsi},
            {"hich", Kw::HighAnsi}, {"dbch", Kw::DoubleByte}, {"ltrch", Kw::AssocLtr},
            {"rtlch", Kw::AssocRtl}, {"af", Kw::AssocFont}, {"afs", Kw::AssocFontSize},
            {"pard", Kw::Pard}, {"ql", Kw::AlignLeft}, {"qr", Kw::AlignRight},
            {"qc", Kw::AlignCenter}, {"qj", Kw::AlignJustify}, {"qd", Kw::AlignJustify},
            {"li", Kw::LeftIndent}, {"lin", Kw::LeftIndent}, {"ri", Kw::RightIndent},
            {"rin", Kw::RightIndent}, {"fi", Kw::FirstIndent}, {"sb", Kw::SpaceBefore},
            {"sa", Kw::SpaceAfter},
        };
        // Underline styles all read as underline.
        for (const char *w : {"uld", "uldb", "ulw", "ulwave", "uldash", "uldashd", "uldashdd",
                              "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulhwave",
                              "ululdbwave", "ulldash", "ulthldash", "ulhair"})
            t.emplace(w, Kw::Underline);
        // Destinations whose content is not text of the document.
        for (const char *w : {"stylesheet", "info", "pict", "object", "objdata", "result",
                              "header", "headerl", "headerr", "headerf", "footer", "footerl",
                              "footerr", "footerf", "footnote", "fldinst", "xe", "tc", "txe",
                              "rxe", "listtable", "listoverridetable", "revtbl", "rsidtbl",
                              "filetbl", "generator", "themedata", "colorschememapping",
                              "datastore", "latentstyles", "xmlnstbl", "pgdsctbl",
                              "nonshppict", "shp", "do", "template", "private", "annotation",
                              "atnid", "atnauthor", "atrfstart", "atrfend", "bkmkstart",
                              "bkmkend", "pn", "pntxta", "pntxtb", "ftnsep", "ftnsepc",
                              "ftncn", "aftnsep", "aftnsepc", "aftncn", "userprops", "docvar",
                              "fldtype", "mmathPr", "picprop", "blipuid", "macpict"})
            t.emplace(w, Kw::Skip);
        return t;
    }();
    return table;
}

// The character formatting of a group. It is compared as a whole with the run's state, so any
// differing field, even one that resolve ignores such as assocTarget, starts a new run.
struct CharState
{
    int font = -1;    // -1: the document's default font (\deff)
    // In half-points: 24 is 12 points, the size that \plain and \fs0 restore.
    int halfPoints = 24;
    int color = -1;   // -1: automatic; otherwise an index into the colour table
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    RunFormat::Vertical vertical = RunFormat::Baseline;
    RunFormat::Caps caps = RunFormat::NoCaps;
    // Associated properties (\af, \afs) go to the character type last named by \loch, \hich,
    // \dbch, \ltrch or \rtlch; only the double-byte ones change what is shown, for text that
    // \dbch marks (LibreOffice writes the size of CJK text so).
    Kw assocTarget = Kw::LowAnsi;
    bool doubleByteText = false;
    int doubleByteFont = -1;
    int doubleByteHalfPoints = -1;

    // The font number in effect, -1 for the document's default.
    int effectiveFont() const { return doubleByteText && doubleByteFont >= 0 ? doubleByteFont : font; }

    bool operator==(const CharState &) const = default;
};

enum class Dest : std::uint8_t { Text, FontTable, ColorTable, Upr };

struct Group
{
    CharState ch;
    ParaFormat para;
    Dest dest = Dest::Text;
    int uc = 1;
};

struct FontEntry
{
    QString name;
    int codePage = 0;   // 0: the document's code page
};

// Clamps in long long before narrowing, so a saturated parameter near 10^12 becomes hi instead of
// wrapping.
int clampInt(long long v, int lo, int hi)
{
    return static_cast<int>(std::clamp<long long>(v, lo, hi));
}

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(unsigned char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Characters that a text document would read as structure (block and frame marks, objects)
// or that are not text at all.
bool isDocumentText(char16_t c)
{
    // Tab is the only control character kept.
    return (c >= 0x20 || c == '\t') && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1 && c != 0xFFFC;
}

// Called only when text holds a character that fails isDocumentText. Such characters are dropped,
// except 0x2029, which becomes a line separator so that it still breaks the line without ending
// the paragraph.
QString documentText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text) {
        if (isDocumentText(c.unicode()))
            clean += c;
        else if (c.unicode() == 0x2029)
            clean += QChar(QChar::LineSeparator);
    }
    return clean;
}

// Returns the offset of the opening {\rtf after an optional three-byte prefix and leading
// whitespace, or -1 when the data does not start that way. For example, "\r\n{\rtf1" gives 2.
qsizetype rtfStart(const QByteArray &data)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r'
                               || data[i] == '\n'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf") ? i : -1;
}

class Parser
{
public:
    // The parser reads through raw pointers into data, so data must outlive it.
    Parser(const QByteArray &data, qsizetype start, RtfSink &sink)
        : m_p(data.constData() + start), m_end(data.constData() + data.size()), m_sink(sink)
    {
        // openGroup never pushes past kMaxDepth, so this reservation means the stack never
        // reallocates and references from top() are not moved by a push.
        m_stack.reserve(kMaxDepth);
    }

    void run();

private:
    struct Word
    {
        // Keyword letters, at most kMaxKeyword of them, nul-terminated.
        char name[kMaxKeyword + 1];
        bool hasParam;
        long long param;
    };

    Group &top() { return m_stack.back(); }
    bool inText() const { return !m_stack.empty() && m_stack.back().dest == Dest::Text; }

    void readWord(Word &w);
    void openGroup();
    bool closeGroup();
    void skipGroup();
    void popGroup();
    void control();
    void keyword(const Word &w);
    // The keyword groups; each returns false for a keyword of another group.
    bool destinationKeyword(Kw kw, const Word &w);
    bool characterKeyword(Kw kw, long long param);
    bool documentKeyword(Kw kw, long long param);
    bool characterFormatKeyword(Kw kw, long long param, bool on);
    void paragraphFormatKeyword(Kw kw, long long param);
    void hexByte();
    void plainText(const char *s, qsizetype n);
    void skipBinary(const Word &w);

    void flushBytes();
    void emitChar(char16_t c);
    void emitUnicode(long long value);
    void emitText(const QString &text);
    void flushPendingHigh();
    void flushRun();
    void endParagraph();
    void finish();

    int codePage();
    RunFormat resolve(const CharState &ch) const;
    void openFont(int number);
    void commitFont();
    void commitColor();

    const char *m_p;
    const char *m_end;
    RtfSink &m_sink;

    std::vector<Group> m_stack;
    int m_overflow = 0;          // groups opened past kMaxDepth and not yet closed
    bool m_ignorable = false;    // a \* is waiting for its destination keyword

    int m_docCodePage = kCodePageAnsi;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    std::vector<std::optional<QRgb>> m_colors;

    // Font table entry being read
    bool m_fontOpen = false;
    // The number, charset page, \cpg page and name of the font entry being read; commitFont stores
    // them.
    int m_fontNumber = 0;
    int m_fontCharsetPage = 0;
    int m_fontCpg = 0;
    QString m_fontName;

    // Colour table entry being read
    int m_rgb[3] = {0, 0, 0};
    // Tells an entry that named any component apart from an empty one, which stands for the
    // automatic colour.
    bool m_colorSeen = false;

    // Text
    CodePageDecoder m_decoder;
    QByteArray m_bytes;          // \'hh and 8-bit bytes waiting to be decoded together
    // A reused buffer that flushBytes decodes into.
    QString m_decoded;
    int m_skip = 0;              // fallback characters still to skip after \uN
    char16_t m_pendingHigh = 0;  // a high surrogate waiting for its low half
    // The text of the run being built, all in m_runState; flushRun sends it to the sink.
    QString m_run;
    CharState m_runState;
    // Whether the current paragraph has received text. finish does not report an empty last
    // paragraph.
    bool m_paraHasContent = false;
    // The paragraph format at the last text. finish uses it for a paragraph without \par, because
    // the group that set the format may already be closed.
    ParaFormat m_lastContentPara;
    // \cell marks seen since the last text. They become tabs in front of the next text, so
    // trailing cells add nothing.
    int m_pendingCells = 0;
    bool m_breakEndedParagraph = false;   // a \page or \sect ended the last paragraph
};

void Parser::run()
{
    // Each case consumes at least one byte, so the loop always ends.
    while (m_p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        switch (c) {
        case '{':
            ++m_p;
            openGroup();
            break;
        case '}':
            ++m_p;
            // Anything after the closing brace of the document group is ignored.
            if (!closeGroup()) {
                finish();
                return;
            }
            break;
        case '\\':
            ++m_p;
            control();
            break;
        // Bare line ends are not text in RTF.
        case '\r':
        case '\n':
            ++m_p;
            break;
        default: {
            const char *s = m_p;
            // Plain text runs to the next character with a meaning, so one call handles the whole
            // stretch.
            while (m_p < m_end && *m_p != '{' && *m_p != '}' && *m_p != '\\' && *m_p != '\r'
                   && *m_p != '\n')
                ++m_p;
            plainText(s, m_p - s);
            break;
        }
        }
    }
    finish();   // truncated: keep what was read
}

void Parser::readWord(Word &w)
{
    int len = 0;
    // Letters past kMaxKeyword are consumed but dropped, so a very long word cannot overrun name.
    while (m_p < m_end && isLetter(static_cast<unsigned char>(*m_p))) {
        if (len < kMaxKeyword)
            w.name[len++] = *m_p;
        ++m_p;
    }
    w.name[len] = '\0';
    w.hasParam = false;
    w.param = 0;
    bool negative = false;
    // A minus counts only when a digit follows; otherwise it is left to be read as text.
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end
        && isDigit(static_cast<unsigned char>(m_p[1]))) {
        negative = true;
        ++m_p;
    }
    // For example, \fs30 gives hasParam with 30, while \b alone gives no parameter, which keyword
    // reads as on.
    while (m_p < m_end && isDigit(static_cast<unsigned char>(*m_p))) {
        w.hasParam = true;
        // Saturate: a run of digits of any length stays one bounded number.
        if (w.param < 100000000000LL)
            w.param = w.param * 10 + (*m_p - '0');
        ++m_p;
    }
    if (negative)
        w.param = -w.param;
    // One space after a control word is its delimiter and is consumed; a second space is text.
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
}

void Parser::openGroup()
{
    // Pending bytes are decoded with the outer group's font before the new group can change it.
    flushBytes();
    m_skip = 0;
    m_ignorable = false;
    // Once over the limit, every inner group is only counted until m_overflow drops back to 0.
    if (m_overflow > 0 || static_cast<int>(m_stack.size()) >= kMaxDepth) {
        ++m_overflow;
        return;
    }
    const bool inUpr = !m_stack.empty() && top().dest == Dest::Upr;
    // The first group starts from defaults; each later one copies its parent's state.
    m_stack.push_back(m_stack.empty() ? Group() : top());
    if (inUpr) {
        // \upr holds an 8-bit version of its content and a Unicode one in \*\ud: read only the
        // latter.
        const char *q = m_p;
        while (q < m_end && (*q == '\r' || *q == '\n' || *q == ' '))
            ++q;
        if (QByteArrayView(q, m_end - q).startsWith("\\*\\ud"))
            top().dest = Dest::Text;
        else
            skipGroup();
    }
}

// Returns false when the outermost group has closed: the document ends there.
bool Parser::closeGroup()
{
    // Bytes are decoded before the group's font state is popped.
    flushBytes();
    m_skip = 0;
    m_ignorable = false;
    if (m_overflow > 0) {
        --m_overflow;
        return true;
    }
    if (m_stack.size() <= 1)
        return false;   // the document's own group: finish() still needs its state
    // A font entry that lacks its ';' is stored when its group closes.
    if (top().dest == Dest::FontTable)
        commitFont();
    popGroup();
    return true;
}

void Parser::popGroup()
{
    // Undoes one level, whether that level was counted or pushed, so skipGroup also works past the
    // depth limit.
    if (m_overflow > 0)
        --m_overflow;
    else if (!m_stack.empty())
        m_stack.pop_back();
}

// Reads past the rest of the current group without interpreting it, honouring escapes and
// \bin data so that braces inside them do not count.
void Parser::skipGroup()
{
    // Starts inside the group, so the matching '}' brings depth to 0.
    int depth = 1;
    while (m_p < m_end) {
        const char c = *m_p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                break;
        } else if (c == '\\' && m_p < m_end) {
            if (isLetter(static_cast<unsigned char>(*m_p))) {
                Word w;
                readWord(w);
                // \binN data may hold braces; skipBinary jumps over its N bytes.
                if (std::string_view(w.name) == "bin")
                    skipBinary(w);
            } else {
                // The character of a control symbol is skipped, so \{ and \} do not change depth.
                ++m_p;
            }
        }
    }
    m_skip = 0;
    // Pops the group whose content was just skipped. Its '}' was consumed here, so run never sees
    // it.
    popGroup();
}

void Parser::skipBinary(const Word &w)
{
    // Jumps N bytes, but not past the end of the data. \bin0, a negative N or \bin with no number
    // skips nothing.
    if (w.hasParam && w.param > 0)
        m_p += std::min<long long>(w.param, m_end - m_p);
}

void Parser::control()
{
    // A lone backslash at the end of the data does nothing.
    if (m_p >= m_end)
        return;
    const unsigned char c = static_cast<unsigned char>(*m_p);
    if (isLetter(c)) {
        Word w;
        readWord(w);
        keyword(w);
        return;
    }
    ++m_p;
    if (c == '\'') {
        hexByte();
        return;
    }
    if (c == '\\' || c == '{' || c == '}') {
        plainText(reinterpret_cast<const char *>(&c), 1);
        return;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    switch (c) {
    case '*':
        m_ignorable = true;
        break;
    case '~':
        emitChar(0x00A0);
        break;
    case '-':
        emitChar(0x00AD);
        break;
    case '_':
        emitChar(0x2011);
        break;
    case '\r':
    case '\n':
        // A backslash before a line end is a paragraph mark.
        flushBytes();
        if (inText() && m_overflow == 0)
            endParagraph();
        break;
    case '\t':
        emitChar('\t');
        break;
    default:
        break;   // \: \| and unknown symbols carry no text
    }
}

void Parser::hexByte()
{
    // Take up to two characters, but never a brace or backslash: a broken escape must not
    // swallow the group structure.
    int digits[2] = {-1, -1};
    int taken = 0;
    while (taken < 2 && m_p < m_end && *m_p != '\\' && *m_p != '{' && *m_p != '}') {
        digits[taken++] = hexValue(static_cast<unsigned char>(*m_p));
        ++m_p;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    // For example, \'4 followed by a brace gives only one digit, and so no character.
    if (taken < 2 || digits[0] < 0 || digits[1] < 0)
        return;   // bad hex carries no character
    if (m_stack.empty())
        return;
    const Dest dest = top().dest;
    // Bytes wait in m_bytes so that a double-byte character split over two \'hh escapes is decoded
    // in a single call.
    if (dest == Dest::Text || dest == Dest::FontTable)
        m_bytes.append(static_cast<char>(digits[0] * 16 + digits[1]));
}

void Parser::plainText(const char *s, qsizetype n)
{
    m_ignorable = false;
    if (m_skip > 0) {
        const qsizetype k = std::min<qsizetype>(m_skip, n);
        m_skip -= static_cast<int>(k);
        s += k;
        n -= k;
    }
    if (n <= 0 || m_stack.empty())
        return;
    switch (top().dest) {
    case Dest::Text:
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            // Control bytes other than tab are dropped. Bytes from 0x20 up, including 8-bit ones,
            // wait to be decoded.
            if (c >= 0x20) {
                // Take the whole printable stretch at once.
                qsizetype j = i + 1;
                while (j < n && static_cast<unsigned char>(s[j]) >= 0x20)
                    ++j;
                m_bytes.append(s + i, j - i);
                i = j - 1;
            } else if (c == '\t') {
                emitChar('\t');
            }
        }
        break;
    case Dest::FontTable:
        for (qsizetype i = 0; i < n; ++i) {
            // ';' ends a font entry, whose name is what came before it.
            if (s[i] == ';') {
                commitFont();
            } else if (static_cast<unsigned char>(s[i]) >= 0x20) {
                m_bytes.append(s[i]);
            }
        }
        break;
    case Dest::ColorTable:
        for (qsizetype i = 0; i < n; ++i) {
            // In the colour table only ';' matters as text: each one closes an entry.
            if (s[i] == ';')
                commitColor();
        }
        break;
    case Dest::Upr:
        break;
    }
}

void Parser::keyword(const Word &w)
{
    const std::string_view name(w.name);
    // Inside a fallback a control word is swallowed whole, \bin data included, so that data never
    // becomes text.
    if (m_skip > 0) {
        // A control word inside a \uN fallback counts as one skipped character.
        --m_skip;
        if (name == "bin")
            skipBinary(w);
        return;
    }
    // Pending text is decoded before the keyword can change the font or code page it depends on.
    flushBytes();
    const bool ignorable = m_ignorable;
    m_ignorable = false;

    const auto &table = keywords();
    const auto found = table.find(name);
    if (found == table.end()) {
        // An unknown word after \* is skipped along with its group. The document group itself is
        // never skipped.
        if (ignorable && m_stack.size() > 1)
            skipGroup();
        return;
    }
    const Kw kw = found->second;
    if (ignorable && kw != Kw::Ud && kw != Kw::FieldResult) {
        if (m_stack.size() > 1)
            skipGroup();
        return;
    }
    if (m_stack.empty())
        return;

    // The keyword groups are tried in turn, and the first one that knows kw handles it.
    if (destinationKeyword(kw, w) || characterKeyword(kw, w.param))
        return;
    // Past the depth limit a group has no state of its own: only text keywords act there.
    if (m_overflow > 0)
        return;
    // No parameter, or a nonzero one, turns a toggle on: \b and \b1 set bold, and \b0 clears it.
    const bool on = !w.hasParam || w.param != 0;
    if (!documentKeyword(kw, w.param) && !characterFormatKeyword(kw, w.param, on))
        paragraphFormatKeyword(kw, w.param);
}

// Destinations: where the text of a group goes (the document, a table, nowhere), and binary
// data, which is skipped.
bool Parser::destinationKeyword(Kw kw, const Word &w)
{
    Group &g = top();
    // nested is false only for the document's own group, which is never skipped or turned into a
    // table.
    const bool nested = m_stack.size() > 1 || m_overflow > 0;
    const bool stateful = m_overflow == 0;
    switch (kw) {
    case Kw::Skip:
        if (nested)
            skipGroup();
        return true;
    case Kw::FontTable:
    case Kw::ColorTable:
        // A table needs a group of its own with a state; past the depth limit it is skipped.
        if (!stateful || !nested) {
            if (nested)
                skipGroup();
            return true;
        }
        if (kw == Kw::FontTable) {
            g.dest = Dest::FontTable;
            // Text that comes before the first \f is discarded when that \f opens an entry.
            m_fontOpen = false;
        } else {
            g.dest = Dest::ColorTable;
            // A new colour table replaces any earlier one.
            m_colors.clear();
            m_colorSeen = false;
            m_rgb[0] = m_rgb[1] = m_rgb[2] = 0;
        }
        return true;
    case Kw::Upr:
        if (stateful && nested)
            g.dest = Dest::Upr;
        return true;
    case Kw::Ud:
        if (stateful && nested)
            g.dest = Dest::Text;
        return true;
    case Kw::FieldResult:
        // The group keeps its inherited destination, so a field's result is read as ordinary text.
        return true;
    case Kw::Bin:
        skipBinary(w);
        return true;
    default:
        return false;
    }
}

// Characters: text and breaks that keywords stand for.
bool Parser::characterKeyword(Kw kw, long long param)
{
    Group &g = top();
    switch (kw) {
    case Kw::Unicode:
        emitUnicode(param);
        m_skip = g.uc;
        return true;
    case Kw::Par:
    case Kw::Row:
        // A \par or \row right after a \page or \sect that already ended the paragraph ends
        // nothing more. So "text\page\par" yields one paragraph, not an extra empty one.
        if (g.dest == Dest::Text && !(m_breakEndedParagraph && !m_paraHasContent))
            endParagraph();
        m_breakEndedParagraph = false;
        return true;
    case Kw::Sect:
    case Kw::Page:
        // A break ends the paragraph it falls in; the \par that often follows it then ends
        // nothing more.
        if (g.dest == Dest::Text && m_paraHasContent) {
            endParagraph();
            m_breakEndedParagraph = true;
        }
        return true;
    case Kw::Cell:
        if (g.dest == Dest::Text)
            ++m_pendingCells;
        return true;
    case Kw::Line: emitChar(0x2028); return true;
    case Kw::Tab: emitChar('\t'); return true;
    case Kw::EmDash: emitChar(0x2014); return true;
    case Kw::EnDash: emitChar(0x2013); return true;
    case Kw::Bullet: emitChar(0x2022); return true;
    case Kw::LQuote: emitChar(0x2018); return true;
    case Kw::RQuote: emitChar(0x2019); return true;
    case Kw::LDblQuote: emitChar(0x201C); return true;
    case Kw::RDblQuote: emitChar(0x201D); return true;
    case Kw::EmSpace: emitChar(0x2003); return true;
    case Kw::EnSpace: emitChar(0x2002); return true;
    case Kw::QmSpace: emitChar(0x2005); return true;
    case Kw::Zwj: emitChar(0x200D); return true;
    case Kw::Zwnj: emitChar(0x200C); return true;
    case Kw::LtrMark: emitChar(0x200E); return true;
    case Kw::RtlMark: emitChar(0x200F); return true;
    default:
        return false;
    }
}

// The document's code page and default font, and the entries of the font and colour tables.
bool Parser::documentKeyword(Kw kw, long long param)
{
    Group &g = top();
    switch (kw) {
    case Kw::Ansi: m_docCodePage = kCodePageAnsi; return true;
    case Kw::Mac: m_docCodePage = 10000; return true;
    case Kw::Pc: m_docCodePage = 437; return true;
    case Kw::Pca: m_docCodePage = 850; return true;
    case Kw::AnsiCpg:
        // An out-of-range \ansicpg leaves the code page unchanged.
        if (param > 0 && param < 100000)
            m_docCodePage = static_cast<int>(param);
        return true;
    // Font numbers are clamped only to int range. A number with no table entry resolves to the
    // default family and the document's code page.
    case Kw::DefaultFont: m_defaultFont = clampInt(param, INT_MIN, INT_MAX); return true;
    case Kw::Font:
        // Inside the font table, \fN starts an entry; elsewhere it selects the font for the
        // group's runs.
        if (g.dest == Dest::FontTable)
            openFont(clampInt(param, INT_MIN, INT_MAX));
        else
            g.ch.font = clampInt(param, INT_MIN, INT_MAX);
        return true;
    case Kw::FontCharset:
        if (g.dest == Dest::FontTable)
            m_fontCharsetPage = codePageForCharset(clampInt(param, 0, 255));
        return true;
    case Kw::FontCodePage:
        if (g.dest == Dest::FontTable && param > 0 && param < 100000)
            m_fontCpg = static_cast<int>(param);
        return true;
    case Kw::Red:
    case Kw::Green:
    case Kw::Blue:
        if (g.dest == Dest::ColorTable) {
            // Components are clamped to 0..255; for example, \red300 stores 255.
            m_rgb[kw == Kw::Red ? 0 : kw == Kw::Green ? 1 : 2] = clampInt(param, 0, 255);
            m_colorSeen = true;
        }
        return true;
    case Kw::UnicodeSkip: g.uc = clampInt(param, 0, kMaxUnicodeSkip); return true;
    default:
        return false;
    }
}

// Character formats: the state of the group's runs.
bool Parser::characterFormatKeyword(Kw kw, long long param, bool on)
{
    CharState &ch = top().ch;
    switch (kw) {
    // \plain resets all character state, including the double-byte font and size.
    case Kw::Plain: ch = CharState(); return true;
    case Kw::Bold: ch.bold = on; return true;
    case Kw::Italic: ch.italic = on; return true;
    case Kw::Underline: ch.underline = on; return true;
    case Kw::UnderlineNone: ch.underline = false; return true;
    case Kw::Strike: ch.strike = on; return true;
    case Kw::Hidden: ch.hidden = on; return true;
    case Kw::Caps: ch.caps = on ? RunFormat::AllCaps : RunFormat::NoCaps; return true;
    case Kw::SmallCaps: ch.caps = on ? RunFormat::SmallCaps : RunFormat::NoCaps; return true;
    case Kw::Super: ch.vertical = on ? RunFormat::Super : RunFormat::Baseline; return true;
    case Kw::Sub: ch.vertical = on ? RunFormat::Sub : RunFormat::Baseline; return true;
    case Kw::NoSuperSub: ch.vertical = RunFormat::Baseline; return true;
    case Kw::FontSize:
        // \fs0 or a negative size restores the default 24; any other size is clamped to 1..3276.
        ch.halfPoints = param > 0 ? clampInt(param, 1, kMaxHalfPoints) : 24;
        return true;
    // Negative indexes are clamped to 0, the first entry of the colour table.
    case Kw::ForeColor: ch.color = clampInt(param, 0, INT_MAX); return true;
    case Kw::LowAnsi:
    case Kw::HighAnsi:
    case Kw::DoubleByte:
        // \loch and \hich end double-byte text and \dbch starts it. Each also becomes the target
        // of later \af and \afs.
        ch.doubleByteText = kw == Kw::DoubleByte;
        ch.assocTarget = kw;
        return true;
    case Kw::AssocLtr:
    case Kw::AssocRtl: ch.assocTarget = kw; return true;
    case Kw::AssocFont:
        // Only associated fonts for double-byte text are kept; for other targets, \af is consumed
        // and ignored.
        if (ch.assocTarget == Kw::DoubleByte)
            ch.doubleByteFont = clampInt(param, 0, INT_MAX);
        return true;
    case Kw::AssocFontSize:
        if (ch.assocTarget == Kw::DoubleByte && param > 0)
            ch.doubleByteHalfPoints = clampInt(param, 1, kMaxHalfPoints);
        return true;
    default:
        return false;
    }
}

// Paragraph formats: the state of the group's paragraphs.
void Parser::paragraphFormatKeyword(Kw kw, long long param)
{
    ParaFormat &para = top().para;
    switch (kw) {
    // \pard resets indents, spacing and alignment to a default-constructed ParaFormat.
    case Kw::Pard: para = ParaFormat(); break;
    case Kw::AlignLeft: para.align = ParaFormat::Left; break;
    case Kw::AlignRight: para.align = ParaFormat::Right; break;
    case Kw::AlignCenter: para.align = ParaFormat::Center; break;
    case Kw::AlignJustify: para.align = ParaFormat::Justify; break;
    // Indents in twips are clamped to plus or minus 22 inches; spacing below is also kept from
    // going negative.
    case Kw::LeftIndent: para.leftIndent = clampInt(param, -kMaxTwips, kMaxTwips); break;
    case Kw::RightIndent: para.rightIndent = clampInt(param, -kMaxTwips, kMaxTwips); break;
    case Kw::FirstIndent: para.firstLineIndent = clampInt(param, -kMaxTwips, kMaxTwips); break;
    case Kw::SpaceBefore: para.spaceBefore = clampInt(param, 0, kMaxTwips); break;
    case Kw::SpaceAfter: para.spaceAfter = clampInt(param, 0, kMaxTwips); break;
    default:
        break;
    }
}

int Parser::codePage()
{
    // In the font table, the entry's own page decodes its name: \cpg wins over \fcharset, with the
    // document's page as the fallback.
    if (!m_stack.empty() && top().dest == Dest::FontTable) {
        const int page = m_fontCpg ? m_fontCpg : m_fontCharsetPage;
        return page ? page : m_docCodePage;
    }
    // Elsewhere the effective font's page applies, with -1 meaning \deff. A font with no entry, or
    // with page 0, gives the document's page. For example, \f1 declared with \fcharset204 decodes
    // as 1251 whatever \ansicpg says.
    const int font = m_stack.empty() || top().ch.effectiveFont() < 0 ? m_defaultFont
                                                                     : top().ch.effectiveFont();
    const auto it = m_fonts.constFind(font);
    if (it != m_fonts.constEnd() && it->codePage)
        return it->codePage;
    return m_docCodePage;
}

void Parser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    m_decoded.clear();
    // Bytes are flushed before any keyword or brace takes effect, so the code page in effect now
    // is the one they were written under.
    m_decoder.decode(codePage(), m_bytes, m_decoded);
    m_bytes.clear();
    emitText(m_decoded);
}

void Parser::emitChar(char16_t c)
{
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    flushBytes();
    emitText(QString(QChar(c)));
}

void Parser::emitUnicode(long long value)
{
    if (value < -32768 || value > 65535) {
        emitText(QString(QChar(QChar::ReplacementCharacter)));
        return;
    }
    const char16_t unit = static_cast<char16_t>(value < 0 ? value + 65536 : value);
    if (QChar::isHighSurrogate(unit)) {
        flushPendingHigh();
        if (inText())
            m_pendingHigh = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        // A low surrogate pairs only with a waiting high one; on its own it becomes U+FFFD.
        if (m_pendingHigh) {
            const char16_t pair[2] = {m_pendingHigh, unit};
            m_pendingHigh = 0;
            emitText(QString(reinterpret_cast<const QChar *>(pair), 2));
        } else {
            emitText(QString(QChar(QChar::ReplacementCharacter)));
        }
        return;
    }
    if (unit < 0x20 && unit != '\t')
        return;   // control codes are not text
    emitText(QString(QChar(unit)));
}

void Parser::flushPendingHigh()
{
    if (!m_pendingHigh)
        return;
    m_pendingHigh = 0;
    emitText(QString(QChar(QChar::ReplacementCharacter)));
}

void Parser::emitText(const QString &text)
{
    // Text goes to the font name being read, to the current run, or nowhere: other destinations
    // and hidden text drop it.
    if (m_stack.empty() || text.isEmpty())
        return;
    Group &g = top();
    if (g.dest == Dest::FontTable) {
        m_fontName += text;
        return;
    }
    if (g.dest != Dest::Text || g.ch.hidden)
        return;
    for (QChar c : text) {
        // Any structural or control character sends the whole text through documentText once; the
        // cleaned text then passes this loop.
        if (!isDocumentText(c.unicode()))
            return emitText(documentText(text));
    }
    // Other text arriving while a high surrogate waits ends the pair: the surrogate is shown as
    // U+FFFD before the text.
    if (m_pendingHigh) {
        m_pendingHigh = 0;
        emitText(QString(QChar(QChar::ReplacementCharacter)));
    }
    // A change of state closes the run built so far, so the sink gets one call per stretch of
    // equal formatting.
    if (!(g.ch == m_runState)) {
        flushRun();
        m_runState = g.ch;
    }
    if (m_pendingCells > 0) {
        // Table cells are flattened into one line, separated by tabs.
        m_run += QString(m_pendingCells, QLatin1Char('\t'));
        m_pendingCells = 0;
    }
    m_run += text;
    m_paraHasContent = true;
    m_breakEndedParagraph = false;
    // Records the format at the last text so that finish can close an unterminated paragraph with
    // it.
    m_lastContentPara = g.para;
}

RunFormat Parser::resolve(const CharState &ch) const
{
    RunFormat f;
    // The family comes from the effective font, or from \deff when the state names none. A font
    // with no entry leaves family at RunFormat's default.
    const auto font = m_fonts.constFind(ch.effectiveFont() < 0 ? m_defaultFont : ch.effectiveFont());
    if (font != m_fonts.constEnd())
        f.family = font->name;
    // Double-byte text uses its \afs size when one is set; for example, \dbch\afs40 gives 20-point
    // text.
    f.halfPoints = ch.doubleByteText && ch.doubleByteHalfPoints > 0 ? ch.doubleByteHalfPoints
                                                                    : ch.halfPoints;
    // A colour is applied only when the index is inside the table and the entry is not automatic;
    // otherwise hasColor is not set here.
    if (ch.color >= 0 && static_cast<size_t>(ch.color) < m_colors.size() && m_colors[ch.color]) {
        f.color = *m_colors[ch.color];
        f.hasColor = true;
    }
    f.bold = ch.bold;
    f.italic = ch.italic;
    f.underline = ch.underline;
    f.strike = ch.strike;
    f.vertical = ch.vertical;
    f.caps = ch.caps;
    return f;
}

void Parser::flushRun()
{
    if (m_run.isEmpty())
        return;
    m_sink.text(m_run, resolve(m_runState));
    m_run.clear();
}

void Parser::endParagraph()
{
    flushBytes();
    flushPendingHigh();
    flushRun();
    // Uses the paragraph format of the group in which \par appears.
    m_sink.endParagraph(top().para);
    m_paraHasContent = false;
    m_pendingCells = 0;
}

void Parser::finish()
{
    flushBytes();
    flushPendingHigh();
    flushRun();
    // A last paragraph without its \par still counts; an empty one after a \par does not
    // (the \par closed the document's final paragraph).
    if (m_paraHasContent)
        m_sink.endParagraph(m_lastContentPara);
    m_paraHasContent = false;
}

void Parser::openFont(int number)
{
    // A new \f with no ';' before it first stores the previous entry.
    commitFont();
    m_fontOpen = true;
    m_fontNumber = number;
    m_fontCharsetPage = 0;
    m_fontCpg = 0;
    m_fontName.clear();
}

void Parser::commitFont()
{
    // Pending name bytes are decoded with the entry's code page before the name is stored.
    flushBytes();
    if (!m_fontOpen)
        return;
    FontEntry entry;
    // The name is trimmed, and a later entry with the same number replaces the earlier one.
    entry.name = m_fontName.trimmed();
    entry.codePage = m_fontCpg ? m_fontCpg : m_fontCharsetPage;
    m_fonts.insert(m_fontNumber, entry);
    m_fontOpen = false;
    m_fontName.clear();
}

void Parser::commitColor()
{
    if (m_colorSeen)
        m_colors.emplace_back(qRgb(m_rgb[0], m_rgb[1], m_rgb[2]));
    else
        m_colors.emplace_back(std::nullopt);   // the automatic colour
    m_colorSeen = false;
    m_rgb[0] = m_rgb[1] = m_rgb[2] = 0;
}

} // namespace

bool looksLikeRtf(const QByteArray &data)
{
    return rtfStart(data) >= 0;
}

// Returns false only for data that does not start with {\rtf. Truncated or broken RTF still yields
// whatever was read, so true does not mean the data was well formed.
bool parseRtf(const QByteArray &data, RtfSink &sink)
{
    const qsizetype start = rtfStart(data);
    if (start < 0)
        return false;
    Parser(data, start, sink).run();
    return true;
}

} // namespace rtf
