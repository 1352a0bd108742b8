/*
 * Parses the TAB-separated translation files into rows, groups list entries into list rows, joins
 * tables and looks rows up. fromUtf8() decodes and checks each line, demands the header before any
 * row, and hands each row line to Parser, which checks the cell count and names, classifies the
 * property by its spelling and unescapes the six texts. Consecutive entries of one list are
 * appended to a single open row, and closeList() empties a language whose entries are all empty
 * once that list ends. Every fault throws TranslationTableError naming the source and line.
 */
#include "lang/TranslationTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr int LanguageCount = LanguageDispatcher::LanguageCount;
constexpr int CellCount = 2 + LanguageCount;

// Index l holds language l + 1, matching both the header's column order and cells[language - 1].
const char *const LanguageNames[LanguageCount] = {
    "Portuguese", "German", "English", "Spanish", "French", "Italian",
};

QString headerLine()
{
    QStringList cells{QStringLiteral("component"), QStringLiteral("property")};
    for (const char *name : LanguageNames)
        cells << QLatin1String(name);
    return cells.join(QLatin1Char('\t'));
}

const QRegularExpression &identifierPattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

const QRegularExpression &propertyPattern()
{
    // Dotted identifiers, each optionally indexed: accepts "Caption", "Font.Size" and
    // "Columns[0].Title.Caption", refuses "Strings[]" or "a..b".
    static const QRegularExpression re(QStringLiteral(
        "^[A-Za-z_][A-Za-z0-9_]*(\\[[0-9]+\\])?(\\.[A-Za-z_][A-Za-z0-9_]*(\\[[0-9]+\\])?)*$"));
    return re;
}

const QRegularExpression &listEntryPattern()
{
    // Matches only a single indexed identifier: "Strings[3]" captures "Strings" and "3", while
    // "Columns[0].Title" does not match and becomes an Item row.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\[([0-9]+)\\]$"));
    return re;
}

const QRegularExpression &fontPattern()
{
    static const QRegularExpression re(QStringLiteral("^Font\\.[A-Za-z_][A-Za-z0-9_]*$"));
    return re;
}

// One line of the file, turned into the pieces a row is made of.
struct ParsedLine
{
    QString component;
    QString property;     // for a list entry, the list's name
    TranslationRow::Kind kind;
    int listIndex = -1;   // list entries only
    std::array<QString, LanguageCount> cells;
};

class Parser
{
public:
    explicit Parser(const QString &source) : m_source(source) {}

    [[noreturn]] void fail(int line, const QString &what) const
    {
        throw TranslationTableError(QStringLiteral("%1:%2: %3").arg(m_source).arg(line).arg(what));
    }

    // Walks the cell once, copying plain characters and replacing each backslash pair; the written
    // cell "Olá\s" yields "Olá " and "A\\B" yields "A\B". Any other character after a backslash
    // throws.
    QString unescape(const QString &cell, int line, int language) const
    {
        QString out;
        out.reserve(cell.size());
        for (qsizetype i = 0; i < cell.size(); ++i) {
            const QChar c = cell.at(i);
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (i + 1 == cell.size())
                fail(line, QStringLiteral("the %1 cell ends in a lone backslash (write \\\\ for one)")
                               .arg(QLatin1String(LanguageNames[language])));
            switch (cell.at(++i).unicode()) {
            case 't': out += QLatin1Char('\t'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 's': out += QLatin1Char(' '); break;
            case '\\': out += QLatin1Char('\\'); break;
            default:
                fail(line, QStringLiteral("unknown escape \\%1 in the %2 cell (known: \\t \\r \\n \\s \\\\)")
                               .arg(cell.at(i))
                               .arg(QLatin1String(LanguageNames[language])));
            }
        }
        return out;
    }

    ParsedLine parseLine(const QString &text, int line) const
    {
        // Empty parts are kept, so a row whose last languages are empty still needs all seven
        // TABs; seven cells or nine are refused.
        const QStringList cells = text.split(QLatin1Char('\t'));
        if (cells.size() != CellCount)
            fail(line, QStringLiteral("expected %1 TAB-separated cells (component, property and six "
                                      "languages), found %2")
                           .arg(CellCount)
                           .arg(cells.size()));
        ParsedLine parsed;
        parsed.component = cells.at(0);
        parsed.property = cells.at(1);
        if (!identifierPattern().match(parsed.component).hasMatch())
            fail(line, QStringLiteral("\"%1\" is not a component name").arg(parsed.component));
        if (!propertyPattern().match(parsed.property).hasMatch())
            fail(line, QStringLiteral("\"%1\" is not a property (Caption, Hint, Font.Name, Name[i], "
                                      "Name[i].Path or a property name)")
                           .arg(parsed.property));

        const QRegularExpressionMatch entry = listEntryPattern().match(parsed.property);
        // The order of tests matters: the exact names Caption and Hint come first, then
        // Font.<name>, then a single indexed name; any other bracket, as in "Strings[0].Text",
        // makes an Item, and everything left is a plain Property.
        if (parsed.property == QLatin1String("Caption")) {
            parsed.kind = TranslationRow::Kind::Caption;
        } else if (parsed.property == QLatin1String("Hint")) {
            parsed.kind = TranslationRow::Kind::Hint;
        } else if (fontPattern().match(parsed.property).hasMatch()) {
            parsed.kind = TranslationRow::Kind::Font;
        } else if (entry.hasMatch()) {
            parsed.kind = TranslationRow::Kind::List;
            // A list entry's row is keyed by the bare list name, so all of its entries share one
            // key.
            parsed.property = entry.captured(1);
            bool ok = false;
            parsed.listIndex = entry.captured(2).toInt(&ok);
            // toInt() fails for an index beyond int's range, such as 99999999999, which the
            // pattern itself accepts.
            if (!ok)
                fail(line, QStringLiteral("list index %1 is too large").arg(entry.captured(2)));
        } else if (parsed.property.contains(QLatin1Char('['))) {
            parsed.kind = TranslationRow::Kind::Item;
        } else {
            parsed.kind = TranslationRow::Kind::Property;
        }

        for (int l = 0; l < LanguageCount; ++l)
            parsed.cells[l] = unescape(cells.at(2 + l), line, l);
        return parsed;
    }

    QString m_source;
};

QString rowKey(const QString &component, const QString &property)
{
    return component + QLatin1Char('.') + property;
}

// A list row's cell is empty when all of that language's entries are.
void closeList(TranslationRow &row)
{
    // German entries "" and "" become an empty cell, so isEmpty(2) holds and the previous
    // language's list stays; entries "" and "x" are kept as they are, the blank entry included.
    for (QStringList &cell : row.cells) {
        const bool allEmpty = std::all_of(cell.cbegin(), cell.cend(), [](const QString &s) { return s.isEmpty(); });
        if (allEmpty)
            cell.clear();
    }
}

} // namespace

TranslationTableError::TranslationTableError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QStringList TranslationRow::cell(int language) const
{
    if (language < 1 || language > LanguageDispatcher::LanguageCount)
        return {};
    return cells[language - 1];
}

TranslationTable TranslationTable::fromUtf8(const QByteArray &data, const QString &source)
{
    Parser parser(source);
    TranslationTable table;
    bool headerSeen = false;
    int openList = -1;           // index in m_rows of the list row being filled, or -1

    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = int(i) + 1;
        // A fresh decoder for each line makes hasError() refer to that line alone.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(lines.at(i));
        if (decoder.hasError())
            parser.fail(lineNo, QStringLiteral("not valid UTF-8"));
        // Checked before the blank test, so even an otherwise empty CRLF line is reported.
        if (text.contains(QLatin1Char('\r')))
            parser.fail(lineNo, QStringLiteral("carriage return in the line: the file must have LF line "
                                               "ends, and a CR inside a cell is written \\r"));
        // Only a '#' in the first column makes a comment; an indented '#' line is parsed as a row.
        if (text.trimmed().isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        if (!headerSeen) {
            if (text != headerLine())
                parser.fail(lineNo, QStringLiteral("expected the header line \"%1\"")
                                        .arg(headerLine().replace(QLatin1Char('\t'), QStringLiteral("<TAB>"))));
            headerSeen = true;
            continue;
        }

        ParsedLine parsed = parser.parseLine(text, lineNo);
        const QString key = rowKey(parsed.component, parsed.property);

        if (parsed.kind == TranslationRow::Kind::List) {
            const QString entryName = QStringLiteral("%1[%2]").arg(key).arg(parsed.listIndex);
            // While a list is open, every language's cell has gained one entry per row, so the
            // Portuguese cell's size is the next expected index: after Strings[0] and Strings[1]
            // it must be Strings[2].
            if (openList >= 0 && table.m_rows[openList].name() == key) {
                TranslationRow &row = table.m_rows[openList];
                const qsizetype expected = row.cells[0].size();
                if (parsed.listIndex != expected)
                    parser.fail(lineNo, QStringLiteral("%1 out of order: the next entry of %2 is index %3")
                                            .arg(entryName, key)
                                            .arg(expected));
                for (int l = 0; l < LanguageCount; ++l)
                    row.cells[l] << parsed.cells[l];
                continue;
            }
            // Any other list starts here, so the open one is finished first.
            if (openList >= 0)
                closeList(table.m_rows[openList]);
            openList = -1;
            // A name already in the table is either a list resumed after another row, which gets
            // its own message, or a plain duplicate.
            if (const TranslationRow *earlier = table.find(parsed.component, parsed.property)) {
                if (earlier->kind == TranslationRow::Kind::List)
                    parser.fail(lineNo, QStringLiteral("%1: the entries of %2 must stand together (it began at line %3)")
                                            .arg(entryName, key)
                                            .arg(earlier->line));
                parser.fail(lineNo, QStringLiteral("duplicate row %1 (first at line %2)").arg(key).arg(earlier->line));
            }
            // A new list must begin at index 0, so Strings[1] as its first entry is refused.
            if (parsed.listIndex != 0)
                parser.fail(lineNo, QStringLiteral("%1 out of order: the list %2 starts at index 0").arg(entryName, key));
        } else {
            if (openList >= 0)
                closeList(table.m_rows[openList]);
            openList = -1;
            if (const TranslationRow *earlier = table.find(parsed.component, parsed.property))
                parser.fail(lineNo, QStringLiteral("duplicate row %1 (first at line %2)").arg(key).arg(earlier->line));
        }

        TranslationRow row;
        row.component = parsed.component;
        row.property = parsed.property;
        row.kind = parsed.kind;
        row.source = source;
        row.line = lineNo;
        // List rows take every entry, empty ones too, so an entry keeps its index in each
        // language; a plain row's empty text leaves its cell an empty list, which isEmpty()
        // reports.
        for (int l = 0; l < LanguageCount; ++l) {
            if (parsed.kind == TranslationRow::Kind::List || !parsed.cells[l].isEmpty())
                row.cells[l] << parsed.cells[l];
        }
        table.m_rows << row;
        if (parsed.kind == TranslationRow::Kind::List)
            openList = int(table.m_rows.size()) - 1;
    }
    // A list reaching the end of the data is finished here, since no later row would close it.
    if (openList >= 0)
        closeList(table.m_rows[openList]);
    if (!headerSeen)
        throw TranslationTableError(QStringLiteral("%1: no header line \"%2\"")
                                        .arg(source, headerLine().replace(QLatin1Char('\t'), QStringLiteral("<TAB>"))));
    return table;
}

TranslationTable TranslationTable::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TranslationTableError(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    return fromUtf8(file.readAll(), path);
}

void TranslationTable::merge(const TranslationTable &other)
{
    for (const TranslationRow &row : other.m_rows) {
        // Checks against every row held so far; when it throws, the rows of other before the clash
        // have already been appended.
        if (const TranslationRow *mine = find(row.component, row.property))
            throw TranslationTableError(QStringLiteral("%1:%2: row %3 is already in %4:%5")
                                            .arg(row.source)
                                            .arg(row.line)
                                            .arg(row.name(), mine->source)
                                            .arg(mine->line));
        m_rows << row;
    }
}

const TranslationRow *TranslationTable::find(const QString &component, const QString &property) const
{
    // A linear scan in file order; a list row is matched by its bare name, never by "Strings[0]".
    for (const TranslationRow &row : m_rows) {
        if (row.component == component && row.property == property)
            return &row;
    }
    return nullptr;
}
