/*
 * Writes and reads the update description text. toText serialises an UpdateDescription into an
 * [update] section, [file:NAME] sections, [cabinet:NAME] sections with entry lines, an optional
 * [actions] section, and whatsnew/eula text sections per language code. parseDescription checks
 * size and UTF-8, splits the text into lines and feeds them to Parser. Parser handles one line at
 * a time, keeping the current section, the keys seen in it and the line that names each item.
 * After the last line it requires a version and runs checkNames. Every fault is thrown as a
 * ParseError and turned into a message with its line by parseDescription.
 */
#include "update/UpdateDescription.h"

#include "update/ProgramFiles.h"

#include <QDate>
#include <QSet>
#include <QStringDecoder>
#include <QTime>

namespace update {

namespace {

const QString UpdateSection = QStringLiteral("update");
const QString ActionsSection = QStringLiteral("actions");
const QString FilePrefix = QStringLiteral("file:");
const QString CabinetPrefix = QStringLiteral("cabinet:");
const QString WhatsNewPrefix = QStringLiteral("whatsnew");
const QString EulaPrefix = QStringLiteral("eula");

// Thrown by Parser::fail and caught only in parseDescription, which puts the line into the
// message.
struct ParseError
{
    int line;
    ProgramText text;
};

ProgramText shown(const QString &value)
{
    return ProgramText::verbatim(value);
}

// Accepts 1 to 10 ASCII digits only, so signs and spaces fail and "-1" is refused, while "0012"
// reads as 12. Ten digits always fit qint64 before the MaximumFileSize bound is applied.
std::optional<qint64> parseSize(const QString &text)
{
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 value = text.toLongLong();
    if (value > MaximumFileSize)
        return std::nullopt;
    return value;
}

// Requires exactly 64 lowercase hex digits, giving 32 bytes; uppercase is refused, and hexDigest
// writes lowercase, so written digests read back.
std::optional<QByteArray> parseDigest(const QString &text)
{
    if (text.size() != 64)
        return std::nullopt;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

bool isValidDate(const QString &text)
{
    // The length check refuses any text longer or shorter than the ten characters of the
    // dd/MM/yyyy form.
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("dd/MM/yyyy")).isValid();
}

bool isValidTime(const QString &text)
{
    // For example, "9:05" has four characters and is refused, while "09:05" passes.
    return text.size() == 5 && QTime::fromString(text, QStringLiteral("hh:mm")).isValid();
}

// The parser's state between lines.
class Parser
{
public:
    // Line numbers are 1-based. After the loop, m_line is set to the line count, so a missing
    // version is reported at the last line. checkNames sets its own lines per item. A text section
    // still open at the end is flushed before the checks.
    UpdateDescription run(const QStringList &lines)
    {
        for (int i = 0; i < lines.size(); ++i) {
            m_line = i + 1;
            handle(lines.at(i));
        }
        finishText();
        m_line = lines.size();
        if (!m_sawVersion)
            fail(ProgramText("DescriptionNoVersion"));
        checkNames();
        return m_result;
    }

private:
    enum class Section { None, Update, File, Cabinet, Actions, Text };

    // Being noreturn lets the Section::None case in handle end without a break.
    [[noreturn]] void fail(const ProgramText &text) const { throw ParseError{m_line, text}; }

    void handle(const QString &line)
    {
        // A header needs at least three characters, as in "[x]". It always closes an open text
        // section first, which is why readNote refuses note lines starting with '['.
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                fail(ProgramText("DescriptionBadHeader"));
            finishText();
            openSection(line.mid(1, line.size() - 2));
            return;
        }
        // Inside a text section every line is kept as it is, including blank, ';' and '#' lines.
        if (m_section == Section::Text) {
            m_textLines << line;
            return;
        }
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            return;
        // The key is everything before the first '=' and must not be empty, so "=x" fails. The
        // value may hold further '=' signs. Keys are not trimmed, so "size =1" gives the unknown
        // key "size ".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            fail(ProgramText("DescriptionNoKeyValue"));
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        switch (m_section) {
        case Section::None:
            fail(ProgramText("DescriptionKeyOutside"));
        case Section::Update:
            updateKey(key, value);
            break;
        case Section::File:
            // true marks a plain file, the only place where the executable key is accepted.
            fileKey(m_result.files.last(), key, value, true);
            break;
        case Section::Cabinet:
            cabinetKey(key, value);
            break;
        case Section::Actions:
            if (key != QLatin1String("delete"))
                fail(ProgramText("DescriptionUnknownActionsKey", {shown(key)}));
            m_result.deletions << value;
            m_deletionLines << m_line;
            break;
        case Section::Text:
            break;
        }
    }

    void openSection(const QString &name)
    {
        // Each section name may appear at most once, and the first must be [update]. m_keys is
        // reset so that once() counts keys per section.
        if (m_sections.contains(name))
            fail(ProgramText("DescriptionSectionTwice", {shown(name)}));
        if (m_sections.isEmpty() && name != UpdateSection)
            fail(ProgramText("DescriptionUpdateFirst"));
        m_sections.insert(name);
        m_keys.clear();
        if (m_result.files.size() + m_result.cabinets.size() > MaximumFileCount)
            fail(ProgramText("DescriptionTooManyFiles", {shown(QString::number(MaximumFileCount))}));
        if (name == UpdateSection) {
            m_section = Section::Update;
        } else if (name == ActionsSection) {
            m_section = Section::Actions;
        } else if (name.startsWith(FilePrefix)) {
            m_section = Section::File;
            // A size of -1 and an empty digest mark values not yet given; checkNames' complete()
            // refuses an item still holding them.
            m_result.files.append(AnnouncedFile{name.mid(FilePrefix.size()), -1, {}});
            m_fileLines << m_line;
        } else if (name.startsWith(CabinetPrefix)) {
            m_section = Section::Cabinet;
            AnnouncedCabinet cabinet;
            cabinet.archive = AnnouncedFile{name.mid(CabinetPrefix.size()), -1, {}};
            cabinet.unpackedSize = -1;
            m_result.cabinets.append(cabinet);
            m_cabinetLines << m_line;
            m_entryLines.append(QList<int>());
        } else if (name.startsWith(WhatsNewPrefix) && languageCodes().contains(name.mid(WhatsNewPrefix.size()))) {
            m_section = Section::Text;
            m_text = &m_result.whatsNew[name.mid(WhatsNewPrefix.size())];
        } else if (name.startsWith(EulaPrefix) && languageCodes().contains(name.mid(EulaPrefix.size()))) {
            m_section = Section::Text;
            m_text = &m_result.eula[name.mid(EulaPrefix.size())];
        } else {
            fail(ProgramText("DescriptionUnknownSection", {shown(name)}));
        }
    }

    // Drops trailing empty lines and joins the rest with LF. For example, "A", "", "B", "", ""
    // becomes "A\n\nB". The section is reset so that the text is written only once.
    void finishText()
    {
        if (m_section != Section::Text)
            return;
        while (!m_textLines.isEmpty() && m_textLines.last().isEmpty())
            m_textLines.removeLast();
        *m_text = m_textLines.join(QLatin1Char('\n'));
        m_textLines.clear();
        m_section = Section::None;
    }

    // Refuses a key given twice in the same section.
    void once(const QString &key)
    {
        if (m_keys.contains(key))
            fail(ProgramText("DescriptionKeyTwice", {shown(key)}));
        m_keys.insert(key);
    }

    // Every key may appear once. format must be "1", version must parse, date and time must match
    // their forms, and restart must be yes or no. Only version is required, which run checks.
    void updateKey(const QString &key, const QString &value)
    {
        once(key);
        if (key == QLatin1String("format")) {
            if (value != QLatin1String("1"))
                fail(ProgramText("DescriptionUnknownFormat", {shown(value)}));
        } else if (key == QLatin1String("version")) {
            const std::optional<VersionNumber> version = VersionNumber::parse(value);
            if (!version)
                fail(ProgramText("DescriptionBadVersion", {shown(value)}));
            m_result.version = *version;
            m_sawVersion = true;
        } else if (key == QLatin1String("date")) {
            if (!isValidDate(value))
                fail(ProgramText("DescriptionBadDate", {shown(value)}));
            m_result.date = value;
        } else if (key == QLatin1String("time")) {
            if (!isValidTime(value))
                fail(ProgramText("DescriptionBadTime", {shown(value)}));
            m_result.time = value;
        } else if (key == QLatin1String("restart")) {
            if (value != QLatin1String("yes") && value != QLatin1String("no"))
                fail(ProgramText("DescriptionYesOrNo", {shown(QStringLiteral("restart"))}));
            m_result.restart = value == QLatin1String("yes");
        } else {
            fail(ProgramText("DescriptionUnknownUpdateKey", {shown(key)}));
        }
    }

    void fileKey(AnnouncedFile &file, const QString &key, const QString &value, bool plainFile = false)
    {
        once(key);
        fileValue(file, key, value, plainFile);
    }

    // Parses one value without the repeat check, so cabinet entries can use it for their size and
    // digest fields.
    void fileValue(AnnouncedFile &file, const QString &key, const QString &value, bool plainFile = false)
    {
        if (key == QLatin1String("size")) {
            const std::optional<qint64> size = parseSize(value);
            if (!size)
                fail(ProgramText("DescriptionBadSize", {shown(value), shown(QString::number(MaximumFileSize))}));
            file.size = *size;
        } else if (key == QLatin1String("sha256")) {
            const std::optional<QByteArray> digest = parseDigest(value);
            if (!digest)
                fail(ProgramText("DescriptionBadDigest"));
            file.sha256 = *digest;
        } else if (key == QLatin1String("executable") && plainFile) {
            if (value != QLatin1String("yes") && value != QLatin1String("no"))
                fail(ProgramText("DescriptionYesOrNo", {shown(QStringLiteral("executable"))}));
            file.executable = value == QLatin1String("yes");
        } else {
            fail(ProgramText("DescriptionUnknownKey", {shown(key)}));
        }
    }

    void cabinetKey(const QString &key, const QString &value)
    {
        AnnouncedCabinet &cabinet = m_result.cabinets.last();
        // unpacked may appear once per cabinet, while entry may repeat. Every other key goes to
        // the archive through fileKey, with its repeat check.
        if (key == QLatin1String("unpacked")) {
            once(key);
            const std::optional<qint64> size = parseSize(value);
            if (!size)
                fail(ProgramText("DescriptionBadUnpackedSize", {shown(value), shown(QString::number(MaximumFileSize))}));
            cabinet.unpackedSize = *size;
        } else if (key == QLatin1String("entry")) {
            // entry=size,sha256,name: the name last, so that it may hold commas.
            const QStringList fields = value.split(QLatin1Char(','));
            if (fields.size() < 3)
                fail(ProgramText("DescriptionBadEntry"));
            AnnouncedFile entry;
            // Takes everything from the third field on. For example, "10,<digest>,a,b.txt" gives
            // the name "a,b.txt".
            entry.name = value.section(QLatin1Char(','), 2);
            fileValue(entry, QStringLiteral("size"), fields.at(0));
            fileValue(entry, QStringLiteral("sha256"), fields.at(1));
            // The entry limit is counted per cabinet, before this entry is appended.
            if (cabinet.entries.size() >= MaximumFileCount)
                fail(ProgramText("DescriptionTooManyEntries", {shown(QString::number(MaximumFileCount))}));
            cabinet.entries.append(entry);
            m_entryLines.last() << m_line;
        } else {
            fileKey(cabinet.archive, key, value);
        }
    }

    // Sizes, digests and names once every line is read.
    void checkNames()
    {
        QSet<QString> written;
        const auto claim = [&](const QString &name) {
            if (const ProgramText why = refusedProgramFileName(name); !why.isEmpty())
                fail(ProgramText("DescriptionRefusedFile", {why}));
            if (written.contains(name.toLower()))
                fail(ProgramText("DescriptionNamedTwice", {shown(name)}));
            written.insert(name.toLower());
        };
        const auto complete = [&](const AnnouncedFile &file) {
            if (file.size < 0 || file.sha256.isEmpty())
                fail(ProgramText("DescriptionFileIncomplete", {shown(file.name)}));
        };
        // A fault is told with the line that names the file.
        for (qsizetype i = 0; i < m_result.files.size(); ++i) {
            m_line = m_fileLines.at(i);
            complete(m_result.files.at(i));
            claim(m_result.files.at(i).name);
        }
        // Archive names are checked only against other cabinets, in their own set, not against
        // program file names.
        QSet<QString> archives;
        for (qsizetype c = 0; c < m_result.cabinets.size(); ++c) {
            const AnnouncedCabinet &cabinet = m_result.cabinets.at(c);
            m_line = m_cabinetLines.at(c);
            complete(cabinet.archive);
            // A cabinet is fetched into the staging folder only: its name needs to be safe there.
            if (const ProgramText why = refusedRelativeName(cabinet.archive.name); !why.isEmpty())
                fail(ProgramText("DescriptionRefusedCabinet", {why}));
            if (archives.contains(cabinet.archive.name.toLower()))
                fail(ProgramText("DescriptionCabinetTwice", {shown(cabinet.archive.name)}));
            archives.insert(cabinet.archive.name.toLower());
            if (cabinet.unpackedSize < 0)
                fail(ProgramText("DescriptionCabinetNoUnpackedSize", {shown(cabinet.archive.name)}));
            // The entry sizes must add up to unpacked. For example, entries of 100 and 250 bytes
            // need unpacked=350.
            qint64 total = 0;
            for (qsizetype e = 0; e < cabinet.entries.size(); ++e) {
                m_line = m_entryLines.at(c).at(e);
                claim(cabinet.entries.at(e).name);
                total += cabinet.entries.at(e).size;
            }
            m_line = m_cabinetLines.at(c);
            if (total != cabinet.unpackedSize)
                fail(ProgramText("DescriptionCabinetSizesDiffer", {shown(cabinet.archive.name)}));
        }
        // A deletion must pass refusedDeletion and may not name a file this update writes,
        // compared without case.
        for (qsizetype i = 0; i < m_result.deletions.size(); ++i) {
            const QString &name = m_result.deletions.at(i);
            m_line = m_deletionLines.at(i);
            if (const ProgramText why = refusedDeletion(name); !why.isEmpty())
                fail(ProgramText("DescriptionRefusedDeletion", {why}));
            if (written.contains(name.toLower()))
                fail(ProgramText("DescriptionWrittenAndDeleted", {shown(name)}));
        }
    }

    UpdateDescription m_result;
    Section m_section = Section::None;
    QSet<QString> m_sections;
    QSet<QString> m_keys;
    QStringList m_textLines;
    QString *m_text = nullptr;
    bool m_sawVersion = false;
    int m_line = 0;
    // The lines that name each file, cabinet, cabinet entry and deletion.
    QList<int> m_fileLines, m_cabinetLines, m_deletionLines;
    QList<QList<int>> m_entryLines;
};

QByteArray hexDigest(const QByteArray &digest)
{
    // Lowercase hex, the only form parseDigest accepts.
    return digest.toHex();
}

} // namespace

const QStringList &languageCodes()
{
    // The fixed set of codes accepted for whatsnew and eula sections; publishRelease looks for
    // note files with the same codes.
    static const QStringList codes{QStringLiteral("PT"), QStringLiteral("DE"), QStringLiteral("EN"),
                                   QStringLiteral("SP"), QStringLiteral("FR"), QStringLiteral("IT")};
    return codes;
}

// Plain files followed by each cabinet's entries: every file that ends up in the program folder.
QList<AnnouncedFile> UpdateDescription::programFiles() const
{
    QList<AnnouncedFile> all = files;
    for (const AnnouncedCabinet &cabinet : cabinets)
        all += cabinet.entries;
    return all;
}

// Plain files followed by each cabinet's archive: every file fetched from the server. downloadSize
// sums their sizes.
QList<AnnouncedFile> UpdateDescription::downloads() const
{
    QList<AnnouncedFile> all = files;
    for (const AnnouncedCabinet &cabinet : cabinets)
        all << cabinet.archive;
    return all;
}

qint64 UpdateDescription::downloadSize() const
{
    qint64 total = 0;
    for (const AnnouncedFile &file : downloads())
        total += file.size;
    return total;
}

QByteArray UpdateDescription::toText() const
{
    // version and restart are always written, while date and time are written only when set.
    // executable appears only when it is yes. Text sections follow in map key order, each ending
    // with LF, and the parser drops trailing empty lines from them.
    QByteArray text = "; Quindrelo update description\n[update]\nformat=1\nversion=" + version.toString().toUtf8() + '\n';
    if (!date.isEmpty())
        text += "date=" + date.toUtf8() + '\n';
    if (!time.isEmpty())
        text += "time=" + time.toUtf8() + '\n';
    text += restart ? "restart=yes\n" : "restart=no\n";
    for (const AnnouncedFile &file : files)
        text += "\n[file:" + file.name.toUtf8() + "]\nsize=" + QByteArray::number(file.size) + "\nsha256="
                + hexDigest(file.sha256) + '\n' + (file.executable ? "executable=yes\n" : "");
    for (const AnnouncedCabinet &cabinet : cabinets) {
        text += "\n[cabinet:" + cabinet.archive.name.toUtf8() + "]\nsize=" + QByteArray::number(cabinet.archive.size)
                + "\nsha256=" + hexDigest(cabinet.archive.sha256) + "\nunpacked="
                + QByteArray::number(cabinet.unpackedSize) + '\n';
        for (const AnnouncedFile &entry : cabinet.entries)
            text += "entry=" + QByteArray::number(entry.size) + ',' + hexDigest(entry.sha256) + ','
                    + entry.name.toUtf8() + '\n';
    }
    if (!deletions.isEmpty()) {
        text += "\n[actions]\n";
        for (const QString &name : deletions)
            text += "delete=" + name.toUtf8() + '\n';
    }
    const auto texts = [&text](const char *prefix, const QMap<QString, QString> &byCode) {
        for (auto it = byCode.constBegin(); it != byCode.constEnd(); ++it)
            text += "\n[" + QByteArray(prefix) + it.key().toUtf8() + "]\n" + it.value().toUtf8() + '\n';
    };
    texts("whatsnew", whatsNew);
    texts("eula", eula);
    return text;
}

ParsedDescription parseDescription(const QByteArray &text)
{
    // The size limit is checked before decoding. Decoding is strict UTF-8, and any NUL character
    // is refused as well.
    if (text.size() > MaximumDescriptionSize)
        return {std::nullopt, ProgramText("DescriptionTooLarge", {shown(QString::number(MaximumDescriptionSize))})};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError() || decoded.contains(QChar(0)))
        return {std::nullopt, ProgramText("DescriptionNotUtf8")};
    QStringList lines = decoded.split(QLatin1Char('\n'));
    // CR LF line ends (a maker's editor) read as LF; every CR at a line's end goes, so that the
    // text written back reads the same.
    for (QString &line : lines) {
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // Drops the single empty line that a final LF leaves. For example, "a\nb\n" splits into "a",
    // "b", "" and keeps "a" and "b".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    try {
        return {Parser().run(lines), {}};
    } catch (const ParseError &error) {
        // The line number of the fault is placed before the parser's own message.
        return {std::nullopt, ProgramText("DescriptionLine", {shown(QString::number(error.line)), error.text})};
    }
}

} // namespace update
