#include "data/CatalogueImport.h"

#include "app/ProgramText.h"
#include "data/CatalogueExport.h"
#include "data/CatalogueSchema.h"
#include "data/SeriesLinks.h"
#include "data/GenreVocabulary.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "platform/FileAccess.h"
#include "rtf/RtfLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <variant>

namespace CatalogueImport {

namespace {

// The texts of the problems in language 1..6, in Problem::Kind's order; the last one words a
// refused row ("row %1: %2").
QStringList problemTexts(int language)
{
    const TranslationRow *row = LanguageTables::importProblems().find(QStringLiteral("ImportProblems"), QStringLiteral("Strings"));
    return row ? row->list(language) : QStringList();
}

constexpr int RowTextIndex = int(Problem::Kind::BadLink) + 1;

// No column holds more than the longest synopsis text; a longer field is a hostile or broken
// file, refused before it is copied around.
constexpr qsizetype LongestField = 16 * 1024 * 1024;

using Row = QHash<QString, QVariant>; // absent column: not given; null QVariant: NULL

// Written by the export and accepted, but not stored as they are: the format's name is checked
// against its number; the synopsis's plain text stands in only for a missing <PK>.rtf.
const QStringList ReadOnlyColumns = {QStringLiteral("formato"), QStringLiteral("sinopse")};
const QString Key = QStringLiteral("PK");
const QString Picture = QStringLiteral("imagem");
const QString Synopsis = QStringLiteral("texto");
const QString SynopsisText = QStringLiteral("sinopse");

// What the window's own editors can hold, where it is less than the column can: the year box
// takes four characters, the satisfaction box 5 to 100 in steps of 5. A value outside them
// would show as one the window cannot produce nor keep when edited ("150%").
struct EditorBounds
{
    const char *column;
    qint64 minimum;
    qint64 maximum;
    qint64 step;
};
constexpr EditorBounds Editors[] = {{"ano", -999, 9999, 1}, {"classifica", 5, 100, 5}};

// A BMP of a 4K frame in true colour is about 25 MB; no picture of a series comes near this.
constexpr qint64 LargestPictureFile = 64 << 20;

// A JSON value that is neither a text, a whole number nor null (an object, a list, true, 1.5).
struct NotTextOrNumber
{
};

// A JSON text holding half of a UTF-16 pair, escaped without its other half ("\\ud800x"): no
// character to store. `escape` is the half as the file writes it.
struct HalfCharacter
{
    QString escape;
};

QVariant nullValue()
{
    return QVariant(QMetaType::fromType<QString>());
}

UserError notRead(const QSqlQuery &query)
{
    return UserError(ProgramText("CatalogueNotRead", {ProgramText::verbatim(query.lastError().text())}));
}

bool isUtf8(QByteArrayView bytes)
{
    try {
        requireUtf8(bytes);
        return true;
    } catch (const FileProblem &) {
        return false;
    }
}

// UTF-8 bytes as text, a leading U+FEFF kept: QString::fromUtf8 drops it as a byte order mark,
// but inside a file it is a character of a field.
QString utf8Text(const char *data, qsizetype size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(data, size));
}

// The first control character of a text column's value, or 0 for none; the synopsis's plain
// text may hold tabs, line breaks and page breaks, as a synopsis file may.
std::optional<char16_t> controlCharacter(const QString &text, bool synopsis)
{
    for (const QChar c : text) {
        // The control characters of Unicode (category Cc): C0, DEL and C1.
        if (c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F))
            continue;
        if (synopsis && (c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'))
            continue;
        return c.unicode();
    }
    return std::nullopt;
}

// The headers of a BMP file as the picture command takes them: "BM", a known information
// header with one plane, a size and a colour depth, the pixels starting inside the file.
bool isBitmap(const QByteArray &bytes)
{
    constexpr qsizetype FileHeader = 14;
    if (bytes.size() < FileHeader + 12 || !bytes.startsWith("BM"))
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint32 pixels = qFromLittleEndian<quint32>(data + 10);
    const quint32 header = qFromLittleEndian<quint32>(data + FileHeader);
    qint64 width = 0;
    qint64 height = 0;
    quint16 planes = 0;
    quint16 depth = 0;
    quint32 compression = 0;
    if (header == 12) {
        width = qFromLittleEndian<quint16>(data + 18);
        height = qFromLittleEndian<quint16>(data + 20);
        planes = qFromLittleEndian<quint16>(data + 22);
        depth = qFromLittleEndian<quint16>(data + 24);
    } else if (QList<quint32>{40, 52, 56, 64, 108, 124}.contains(header) && bytes.size() >= FileHeader + qsizetype(header)) {
        width = qFromLittleEndian<qint32>(data + 18);
        height = qFromLittleEndian<qint32>(data + 22);
        planes = qFromLittleEndian<quint16>(data + 26);
        depth = qFromLittleEndian<quint16>(data + 28);
        compression = qFromLittleEndian<quint32>(data + 30);
    } else {
        return false;
    }
    if (width <= 0 || height == 0 || planes != 1 || !QList<quint16>{1, 4, 8, 16, 24, 32}.contains(depth)
        || pixels < FileHeader + header || pixels > quint32(bytes.size()))
        return false;
    // Uncompressed pixels (BI_RGB, BI_BITFIELDS) are whole rows of 32-bit words, every one in the file.
    const qint64 rowBytes = (width * depth + 31) / 32 * 4;
    return (compression != 0 && compression != 3) || pixels + rowBytes * std::abs(height) <= bytes.size();
}

// Why `bytes` cannot be a synopsis, named `name` in the problem: an RTF document (a group
// closed as often as opened, no NUL) or UTF-8 text without control characters, within the
// synopsis limits.
std::optional<Problem> synopsisProblem(const QByteArray &bytes, const QString &name)
{
    if (bytes.size() > rtf::LargestSynopsisFile)
        return Problem{Problem::Kind::FileTooLarge, {name, QString::number(rtf::LargestSynopsisFile >> 20)}};
    const Problem notSynopsis{Problem::Kind::NotASynopsis, {name}};
    qint64 paragraphs = 1;
    if (bytes.trimmed().startsWith("{\\rtf")) {
        int depth = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\0' || (c == '}' && --depth < 0))
                return notSynopsis;
            if (c == '{')
                ++depth;
            else if (c == '\\' && i + 1 < bytes.size() && QByteArrayView("{}\\").contains(bytes[i + 1]))
                ++i; // an escaped brace or backslash
            else if (c == '\\' && QByteArrayView(bytes).sliced(i + 1).startsWith("par") && (i + 4 >= bytes.size() || !std::isalpha(uchar(bytes[i + 4]))))
                ++paragraphs;
        }
        if (depth != 0)
            return notSynopsis;
    } else {
        const bool control = std::any_of(bytes.begin(), bytes.end(), [](char c) {
            const auto byte = uchar(c);
            return (byte < 0x20 && !QByteArrayView("\t\n\r\f").contains(c)) || byte == 0x7F;
        });
        if (control || !isUtf8(bytes))
            return notSynopsis;
        paragraphs += bytes.count('\n') + bytes.count('\r') - bytes.count("\r\n");
    }
    if (paragraphs > rtf::MostSynopsisParagraphs)
        return Problem{Problem::Kind::TooManyParagraphs, {name, QString::number(rtf::MostSynopsisParagraphs)}};
    return std::nullopt;
}

// A file beside the imported one: nothing when there is none, its bytes, or why it cannot be
// read (a folder, a FIFO, larger than `largest`).
std::variant<std::monostate, QByteArray, Problem> besideFile(const QString &path, qint64 largest)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile file(path);
    if (const QString reason = platform::openRegularFile(file); !reason.isEmpty())
        return Problem{Problem::Kind::FileNotRead, {info.fileName(), reason}};
    const QByteArray bytes = file.read(largest + 1);
    if (file.error() != QFileDevice::NoError)
        return Problem{Problem::Kind::FileNotRead, {info.fileName(), file.errorString()}};
    if (bytes.size() > largest)
        return Problem{Problem::Kind::FileTooLarge, {info.fileName(), QString::number(largest >> 20)}};
    return bytes;
}

// The columns of a CSV header or a JSON object, checked: each a column the export writes,
// each once. `header`: the first line of a CSV file, which must name the series's name.
void checkColumns(const QStringList &columns, bool header)
{
    const auto known = [](const QString &column) {
        return CatalogueExport::storedColumns().contains(column) || ReadOnlyColumns.contains(column)
               || CatalogueExport::linkColumns().contains(column);
    };
    if (header && std::none_of(columns.begin(), columns.end(), known)) {
        constexpr int Shown = 60;
        const QString line = columns.join(QLatin1Char(','));
        throw FileProblem({Problem::Kind::NotAHeader, {line.size() > Shown ? line.left(Shown) + QStringLiteral("...") : line}});
    }
    QStringList unknown;
    QSet<QString> seen;
    for (const QString &column : columns) {
        if (seen.contains(column))
            throw FileProblem({Problem::Kind::ColumnTwice, {column}});
        seen.insert(column);
        if (!known(column))
            unknown << column;
    }
    if (!unknown.isEmpty())
        throw FileProblem({Problem::Kind::UnknownColumns, {unknown.join(QStringLiteral(", "))}});
    if (header && !seen.contains(QStringLiteral("nome_serie")))
        throw FileProblem({Problem::Kind::NameColumnMissing, {}});
}

// Each row of a CSV file to `take`, in the file's order.
template <typename Take>
void readCsv(QByteArrayView bytes, Take take)
{
    // Fields are kept apart as read: an empty field is NULL, a quoted empty field an empty text.
    CsvReader reader(bytes);
    QStringList header;
    if (!reader.next(header))
        throw FileProblem({Problem::Kind::NoHeader, {}});
    checkColumns(header, true);
    QList<bool> textCells;
    for (const QString &column : std::as_const(header))
        textCells << CatalogueExport::isTextColumn(column);
    QStringList fields;
    while (reader.next(fields)) {
        if (fields.size() == 1 && fields[0].isEmpty())
            continue;
        if (fields.size() != header.size())
            throw FileProblem({Problem::Kind::FieldCount, {QString::number(reader.records()), QString::number(fields.size()), QString::number(header.size())}});
        Row row;
        for (qsizetype i = 0; i < header.size(); ++i) {
            QString &field = fields[i];
            // The export marks a text that a spreadsheet would run as a formula with an apostrophe.
            if (textCells[i] && field.startsWith(QLatin1Char('\'')))
                field.remove(0, 1);
            row.insert(header[i], field.isNull() ? nullValue() : QVariant(field));
        }
        take(row);
    }
}

// Each object of a JSON array to `take`, in the file's order.
template <typename Take>
void readJson(QByteArrayView bytes, Take take)
{
    JsonArrayReader reader(bytes);
    QList<JsonField> object;
    bool first = true;
    while (reader.next(object)) {
        Row row;
        QStringList names;
        for (const JsonField &field : std::as_const(object)) {
            names << field.name;
            switch (field.kind) {
            case JsonField::Kind::Null:
                row.insert(field.name, nullValue());
                break;
            case JsonField::Kind::Text:
            case JsonField::Kind::WholeNumber:
                row.insert(field.name, field.text);
                break;
            case JsonField::Kind::Other:
                row.insert(field.name, QVariant::fromValue(NotTextOrNumber{}));
                break;
            case JsonField::Kind::HalfText:
                row.insert(field.name, QVariant::fromValue(HalfCharacter{field.text}));
                break;
            }
        }
        checkColumns(names, false);
        if (first && !row.contains(QStringLiteral("nome_serie")))
            throw FileProblem({Problem::Kind::NameColumnMissing, {}});
        first = false;
        take(row);
    }
}

// Every name a genre goes by in the six languages, to its ID.
QHash<QString, int> genreIds()
{
    QHash<QString, int> ids;
    for (int language = 1; language <= LanguageDispatcher::LanguageCount; ++language) {
        const QStringList names = GenreVocabulary::names(language);
        for (int index = 0; index < names.size(); ++index)
            ids.insert(names[index].toCaseFolded(), index + 1);
    }
    return ids;
}

QHash<int, QString> vocabulary(const QSqlDatabase &forgen, const QString &table, const QString &column)
{
    QHash<int, QString> names;
    QSqlQuery query(forgen);
    if (!query.exec(QStringLiteral("select ID, %1 from %2").arg(column, table)))
        throw notRead(query);
    while (query.next())
        names.insert(query.value(0).toInt(), query.value(1).toString());
    return names;
}

class Checker
{
public:
    Checker(const QSqlDatabase &series, const QSqlDatabase &forgen)
        : m_series(series)
        , m_genreIds(genreIds())
        , m_genres(vocabulary(forgen, QStringLiteral("generos"), QStringLiteral("nome_genero")))
        , m_formats(vocabulary(forgen, QStringLiteral("formatos"), QStringLiteral("nome_formato")))
        , m_exists(series)
    {
        CatalogueExport::Options every;
        every.synopses = true;
        m_columns = CatalogueExport::columns(every) + CatalogueExport::linkColumns();
        for (const QString &column : std::as_const(m_columns))
            m_textColumns << CatalogueExport::isTextColumn(column);
        for (const QString &column : CatalogueExport::storedColumns())
            m_specs << *CatalogueSchema::fieldSpec(QStringLiteral("serie"), column);
        m_exists.prepare(QStringLiteral("select count(*) from serie where PK = ?"));
    }

    // The values to store, or the reason the row is refused.
    std::variant<Row, Problem> check(const Row &row, const Options &options)
    {
        // What no column can hold, in the file's column order.
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            const QString &column = m_columns[i];
            const auto value = row.constFind(column);
            if (value == row.constEnd() || value->isNull())
                continue;
            if (value->metaType() == QMetaType::fromType<NotTextOrNumber>())
                return Problem{Problem::Kind::NotTextOrNumber, {column}};
            if (value->metaType() == QMetaType::fromType<HalfCharacter>())
                return Problem{Problem::Kind::HalfCharacter, {column, value->value<HalfCharacter>().escape}};
            if (!m_textColumns[i])
                continue;
            if (const std::optional<char16_t> control = controlCharacter(value->toString(), column == SynopsisText))
                return Problem{Problem::Kind::ControlCharacter, {column, QStringLiteral("U+%1").arg(int(*control), 4, 16, QLatin1Char('0')).toUpper()}};
        }
        Row stored;
        for (qsizetype i = 0; i < m_specs.size(); ++i) {
            const CatalogueSchema::FieldSpec &spec = m_specs[i];
            const QString &column = CatalogueExport::storedColumns()[i];
            const auto given = row.constFind(column);
            if (given == row.constEnd())
                continue;
            const QVariant &value = *given;
            if (value.isNull()) {
                stored.insert(column, nullValue());
                continue;
            }
            const QString text = value.toString();
            if (spec.kind == CatalogueSchema::FieldSpec::Kind::Integer) {
                bool ok = false;
                const qint64 number = text.trimmed().toLongLong(&ok);
                if (!ok)
                    return Problem{Problem::Kind::NotWholeNumber, {text.left(40), column}};
                EditorBounds bounds{nullptr, spec.minimum, spec.maximum, 1};
                for (const EditorBounds &editor : Editors) {
                    if (column == QLatin1String(editor.column))
                        bounds = editor;
                }
                if (number < bounds.minimum || number > bounds.maximum)
                    return Problem{Problem::Kind::OutOfRange, {QString::number(number), column, QString::number(bounds.minimum), QString::number(bounds.maximum)}};
                if ((number - bounds.minimum) % bounds.step != 0)
                    return Problem{Problem::Kind::OffStep, {QString::number(number), column, QString::number(bounds.minimum),
                                                            QString::number(bounds.maximum), QString::number(bounds.step)}};
                stored.insert(column, number);
            } else {
                if (spec.maxLength > 0 && text.size() > spec.maxLength)
                    return Problem{Problem::Kind::TooLong, {column, QString::number(text.size()), QString::number(spec.maxLength)}};
                stored.insert(column, text);
            }
        }
        if (stored.value(QStringLiteral("nome_serie")).toString().isEmpty())
            return Problem{Problem::Kind::NoName, {}};
        if (const QVariant format = stored.value(QStringLiteral("iFormato")); !format.isNull() && format.isValid()) {
            if (!m_formats.contains(format.toInt()))
                return Problem{Problem::Kind::UnknownFormat, {QString::number(format.toInt())}};
            const QVariant name = row.value(QStringLiteral("formato"));
            if (!name.isNull() && name.isValid() && name.toString().compare(m_formats.value(format.toInt()), Qt::CaseInsensitive) != 0)
                return Problem{Problem::Kind::FormatMismatch, {name.toString(), QString::number(format.toInt())}};
        } else if (const QVariant name = row.value(QStringLiteral("formato")); !name.isNull() && name.isValid()) {
            const int id = m_formats.key(name.toString(), 0);
            if (id == 0)
                return Problem{Problem::Kind::UnknownFormat, {name.toString()}};
            stored.insert(QStringLiteral("iFormato"), id);
        }
        // An empty text stays one: joined, no names at all would read as NULL.
        if (const QVariant genres = stored.value(QStringLiteral("genero")); !genres.toString().isEmpty()) {
            QStringList names;
            for (const QString &part : genres.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const int id = m_genreIds.value(part.trimmed().toCaseFolded(), 0);
                if (id == 0 || !m_genres.contains(id))
                    return Problem{Problem::Kind::UnknownGenre, {part.trimmed()}};
                names << m_genres.value(id);
            }
            stored.insert(QStringLiteral("genero"), names.join(QLatin1Char(',')));
        }
        const QVariant key = stored.value(Key);
        const bool keyed = !key.isNull() && key.isValid();
        if (keyed) {
            if (m_keysSeen.contains(key.toLongLong()))
                return Problem{Problem::Kind::KeyTwice, {QString::number(key.toLongLong())}};
            m_keysSeen.insert(key.toLongLong());
            m_exists.bindValue(0, key);
            if (!m_exists.exec() || !m_exists.next())
                throw notRead(m_exists);
            const bool exists = m_exists.value(0).toInt() > 0;
            m_exists.finish();
            if (exists) {
                if (options.renumberExisting)
                    stored.remove(Key); // a new series: the catalogue gives it a number
                else if (!options.replaceExisting)
                    return Problem{Problem::Kind::Exists, {QString::number(key.toLongLong())}};
            }
        }
        if (keyed && !options.besideFolder.isEmpty()) {
            if (const std::optional<Problem> problem = besideFiles(QDir(options.besideFolder), key.toString(), stored))
                return *problem;
        }
        if (std::optional<Problem> problem = checkLink(row, stored))
            return *problem;
        if (!stored.contains(Synopsis) && row.contains(SynopsisText)) {
            const QVariant text = row.value(SynopsisText);
            if (!text.isNull()) {
                if (const std::optional<Problem> problem = synopsisProblem(text.toString().toUtf8(), SynopsisText))
                    return *problem;
            }
            stored.insert(Synopsis, text.isNull() ? nullValue() : QVariant(text.toString()));
        }
        return stored;
    }

private:
    // The link to an online show database, into `stored` under its columns' names (the writer
    // stores it apart): all four columns empty for none, or a source and an id at least.
    static std::optional<Problem> checkLink(const Row &row, Row &stored)
    {
        const QStringList &columns = CatalogueExport::linkColumns();
        QStringList given;
        for (const QString &column : columns)
            given << row.value(column).toString().trimmed();
        if (std::all_of(given.begin(), given.end(), [](const QString &value) { return value.isEmpty(); }))
            return std::nullopt;
        bool number = false;
        SeriesLinks::Link link{given.at(0), given.at(1).toLongLong(&number), QUrl(given.at(2), QUrl::StrictMode),
                               QDate::fromString(given.at(3), Qt::ISODate)};
        if (!number || !SeriesLinks::isValid(link) || (!given.at(3).isEmpty() && !link.lookedUp.isValid()))
            return Problem{Problem::Kind::BadLink, {given.join(QStringLiteral(", "))}};
        stored.insert(columns.at(0), link.source);
        stored.insert(columns.at(1), link.showId);
        stored.insert(columns.at(2), link.address);
        stored.insert(columns.at(3), link.lookedUp);
        return std::nullopt;
    }

    // The picture and synopsis of the series numbered `key` in the file, into `stored`.
    static std::optional<Problem> besideFiles(const QDir &folder, const QString &key, Row &stored)
    {
        auto picture = besideFile(folder.filePath(key + QStringLiteral(".bmp")), LargestPictureFile);
        if (const Problem *problem = std::get_if<Problem>(&picture))
            return *problem;
        if (const QByteArray *bytes = std::get_if<QByteArray>(&picture)) {
            if (!isBitmap(*bytes))
                return Problem{Problem::Kind::NotABitmap, {key + QStringLiteral(".bmp")}};
            stored.insert(Picture, *bytes);
        }
        auto synopsis = besideFile(folder.filePath(key + QStringLiteral(".rtf")), rtf::LargestSynopsisFile);
        if (const Problem *problem = std::get_if<Problem>(&synopsis))
            return *problem;
        if (const QByteArray *bytes = std::get_if<QByteArray>(&synopsis)) {
            if (std::optional<Problem> problem = synopsisProblem(*bytes, key + QStringLiteral(".rtf")))
                return problem;
            // As the export wrote it: UTF-8; an RTF file of another program may hold 8-bit bytes.
            stored.insert(Synopsis, isUtf8(*bytes) ? QString::fromUtf8(*bytes) : QString::fromLatin1(*bytes));
        }
        return std::nullopt;
    }

    QSqlDatabase m_series;
    QHash<QString, int> m_genreIds;
    QHash<int, QString> m_genres;
    QHash<int, QString> m_formats;
    QSet<qint64> m_keysSeen; // the PKs of the rows checked so far
    QStringList m_columns;   // every column a file may give, in the export's order
    QList<bool> m_textColumns;                // of m_columns
    QList<CatalogueSchema::FieldSpec> m_specs; // of the stored columns, in their order
    QSqlQuery m_exists;
};

// Writes checked rows inside one transaction, rolled back unless committed.
class Writer
{
public:
    explicit Writer(const QSqlDatabase &series)
        : m_db(series)
    {
        if (!m_db.transaction())
            throw notWritten(m_db.lastError());
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    ~Writer()
    {
        if (!m_committed) {
            m_inserts.clear();
            m_db.rollback();
        }
    }

    void write(Row row)
    {
        const QStringList &linkColumns = CatalogueExport::linkColumns();
        std::optional<SeriesLinks::Link> link;
        if (row.contains(linkColumns.at(0))) {
            link = SeriesLinks::Link{row.take(linkColumns.at(0)).toString(), row.take(linkColumns.at(1)).toLongLong(),
                                     row.take(linkColumns.at(2)).toUrl(), row.take(linkColumns.at(3)).toDate()};
        }
        QStringList names = row.keys();
        names.sort();
        // Files repeat a few sets of columns: each statement is made and prepared once.
        const QString columns = names.join(QStringLiteral(", "));
        auto insert = m_inserts.find(columns);
        if (insert == m_inserts.end()) {
            const QStringList marks(names.size(), QStringLiteral("?"));
            QString statement = QStringLiteral("insert into serie (%1) values (%2)").arg(columns, marks.join(QStringLiteral(", ")));
            if (names.contains(Key)) {
                // A replaced series keeps the columns the file does not give (the row as a
                // whole would be deleted and written anew by "insert or replace").
                QStringList updates;
                for (const QString &name : std::as_const(names)) {
                    if (name != Key)
                        updates << QStringLiteral("%1 = excluded.%1").arg(name);
                }
                statement += QStringLiteral(" on conflict (PK) do update set ") + updates.join(QStringLiteral(", "));
            }
            QSqlQuery query(m_db);
            if (!query.prepare(statement))
                throw notWritten(query.lastError());
            insert = m_inserts.emplace(columns, std::move(query)).first;
        }
        for (qsizetype i = 0; i < names.size(); ++i)
            insert->second.bindValue(int(i), row.value(names[i]));
        if (!insert->second.exec())
            throw notWritten(insert->second.lastError());
        if (link) {
            const QVariant key = row.value(Key);
            // The table is made with the first link, as storing one link makes it.
            if (!m_links)
                m_links.emplace(m_db);
            m_links->store(key.isValid() && !key.isNull() ? key.toLongLong() : insert->second.lastInsertId().toLongLong(), *link);
        }
        ++m_written;
    }

    void commit()
    {
        m_inserts.clear();
        m_links.reset();
        if (!m_db.commit())
            throw notWritten(m_db.lastError());
        m_committed = true;
    }

    int written() const { return m_written; }

private:
    static UserError notWritten(const QSqlError &error)
    {
        return UserError(ProgramText("CatalogueNotWritten", {ProgramText::verbatim(error.text())}));
    }

    QSqlDatabase m_db;
    std::map<QString, QSqlQuery> m_inserts;
    std::optional<SeriesLinks::Writer> m_links;
    int m_written = 0;
    bool m_committed = false;
};

} // namespace

QString Problem::text(int language) const
{
    return ProgramText::filledIn(problemTexts(language).value(int(kind)), values);
}

FileProblem::FileProblem(Problem problem)
    : UserError(problem.text(LanguageDispatcher::English))
    , m_problem(std::move(problem))
{
}

QString Refusal::text(int language) const
{
    return ProgramText::filledIn(problemTexts(language).value(RowTextIndex), {QString::number(row), problem.text(language)});
}

bool Report::refusesExistingKeys() const
{
    return std::any_of(refused.begin(), refused.end(),
                       [](const Refusal &refusal) { return refusal.problem.kind == Problem::Kind::Exists; });
}

QList<QStringList> parseCsv(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    CsvReader reader(bytes);
    QList<QStringList> records;
    QStringList record;
    while (reader.next(record))
        records << record;
    return records;
}

void requireUtf8(QByteArrayView bytes)
{
    // In pieces, so that a long file is never held twice; each piece ends between two
    // characters (before a byte that begins one), and one cut off at the end is an error.
    constexpr qsizetype Piece = 1 << 20;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = std::min(bytes.size(), at + Piece);
        while (end < bytes.size() && end > at && (uchar(bytes[end]) & 0xC0) == 0x80)
            --end;
        if (end == at)
            end = std::min(bytes.size(), at + Piece); // continuation bytes alone: not UTF-8 anyway
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        [[maybe_unused]] const QString text = decoder.decode(bytes.sliced(at, end - at));
        if (decoder.hasError())
            throw FileProblem({Problem::Kind::NotUtf8, {}});
        at = end;
    }
}

CsvReader::CsvReader(QByteArrayView bytes)
    : m_bytes(bytes)
{
}

bool CsvReader::next(QStringList &record)
{
    record.clear();
    if (m_at >= m_bytes.size())
        return false;
    const qsizetype size = m_bytes.size();
    const char *data = m_bytes.data();
    const auto tooLong = [&] { return FileProblem({Problem::Kind::FieldTooLong, {QString::number(m_records + 1)}}); };
    for (;;) {
        qsizetype i = m_at;
        QByteArray quoted;
        bool wasQuoted = false;
        if (i < size && data[i] == '"') {
            wasQuoted = true;
            ++i;
            for (;;) {
                const auto *quote = static_cast<const char *>(std::memchr(data + i, '"', size_t(size - i)));
                if (!quote)
                    throw FileProblem({Problem::Kind::QuoteNotClosed, {}});
                const qsizetype q = quote - data;
                if (quoted.size() + (q - i) > LongestField)
                    throw tooLong();
                quoted.append(data + i, q - i);
                if (q + 1 < size && data[q + 1] == '"') {
                    quoted += '"';
                    i = q + 2;
                } else {
                    i = q + 1;
                    break;
                }
            }
        }
        // Unquoted bytes up to the field's end (after a closing quote too, as they were written).
        const qsizetype start = i;
        while (i < size && data[i] != ',' && data[i] != '\r' && data[i] != '\n')
            ++i;
        if (quoted.size() + (i - start) > LongestField)
            throw tooLong();
        if (wasQuoted) {
            quoted.append(data + start, i - start);
            record << (quoted.isEmpty() ? QStringLiteral("") : utf8Text(quoted.constData(), quoted.size()));
        } else {
            record << (i == start ? QString() : utf8Text(data + start, i - start));
        }
        if (i < size && data[i] == ',') {
            m_at = i + 1;
            continue;
        }
        if (i < size && data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        m_at = i + 1;
        ++m_records;
        return true;
    }
}

JsonArrayReader::JsonArrayReader(QByteArrayView bytes)
    : m_bytes(bytes)
{
}

void JsonArrayReader::fail() const
{
    throw FileProblem({Problem::Kind::NotJsonArray, {QString::number(line())}});
}

void JsonArrayReader::skipBlanks()
{
    while (m_at < m_bytes.size() && QByteArrayView(" \t\r\n").contains(m_bytes[m_at]))
        ++m_at;
}

bool JsonArrayReader::take(char c)
{
    if (m_at < m_bytes.size() && m_bytes[m_at] == c) {
        ++m_at;
        return true;
    }
    return false;
}

void JsonArrayReader::expect(char c)
{
    if (!take(c))
        fail();
}

int JsonArrayReader::line() const
{
    const qsizetype at = std::min(m_at, m_bytes.size());
    return int(std::count(m_bytes.begin(), m_bytes.begin() + at, '\n') + 1);
}

bool JsonArrayReader::close()
{
    skipBlanks();
    if (m_at != m_bytes.size())
        fail(); // only blanks after the array
    m_ended = true;
    return false;
}

bool JsonArrayReader::next(QList<JsonField> &object)
{
    object.clear();
    if (m_ended)
        return false;
    skipBlanks();
    if (!m_opened) {
        expect('[');
        m_opened = true;
        skipBlanks();
        if (take(']'))
            return close();
    } else {
        if (take(']'))
            return close();
        expect(',');
        skipBlanks();
    }
    ++m_entries;
    if (m_at < m_bytes.size() && m_bytes[m_at] != '{') {
        value(0); // a fault in the JSON, or a value that is not an object
        throw FileProblem({Problem::Kind::EntryNotObject, {QString::number(m_entries)}});
    }
    expect('{');
    skipBlanks();
    if (take('}'))
        return true;
    do {
        skipBlanks();
        expect('"');
        QString half;
        const QString name = text(&half);
        skipBlanks();
        expect(':');
        skipBlanks();
        JsonField field = value(0);
        field.name = name;
        object << field;
        skipBlanks();
    } while (take(','));
    expect('}');
    return true;
}

std::optional<char16_t> JsonArrayReader::unitAt(qsizetype at) const
{
    if (at + 4 > m_bytes.size())
        return std::nullopt;
    bool ok = false;
    const uint unit = QByteArray(m_bytes.sliced(at, 4).data(), 4).toUInt(&ok, 16);
    const bool digits = std::all_of(m_bytes.begin() + at, m_bytes.begin() + at + 4, [](char c) { return std::isxdigit(uchar(c)); });
    if (!ok || !digits)
        return std::nullopt;
    return char16_t(unit);
}

QString JsonArrayReader::text(QString *half)
{
    // After the opening quote; every escape decoded, a half of a UTF-16 pair alone as U+FFFD
    // (and named in `half`, the first one as the file writes it).
    QString result = QStringLiteral("");
    const char *data = m_bytes.data();
    const qsizetype size = m_bytes.size();
    const qsizetype begin = m_at;
    qsizetype start = m_at;
    for (;;) {
        if (m_at >= size)
            fail();
        if (m_at - begin > LongestField)
            throw FileProblem({Problem::Kind::FieldTooLong, {QString::number(line())}});
        const auto c = uchar(data[m_at]);
        if (c < 0x20)
            fail();
        if (c != '"' && c != '\\') {
            ++m_at;
            continue;
        }
        result += utf8Text(data + start, m_at - start);
        ++m_at;
        if (c == '"')
            return result;
        if (m_at >= size)
            fail();
        const char escape = data[m_at++];
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            result += QLatin1Char(escape);
            break;
        case 'b':
            result += u'\b';
            break;
        case 'f':
            result += u'\f';
            break;
        case 'n':
            result += u'\n';
            break;
        case 'r':
            result += u'\r';
            break;
        case 't':
            result += u'\t';
            break;
        case 'u': {
            const std::optional<char16_t> unit = unitAt(m_at);
            if (!unit)
                fail();
            const std::optional<char16_t> low = m_at + 6 <= size && data[m_at + 4] == '\\' && data[m_at + 5] == 'u'
                                                    ? unitAt(m_at + 6) : std::nullopt;
            if (QChar::isHighSurrogate(*unit) && low && QChar::isLowSurrogate(*low)) {
                result += QChar(*unit);
                result += QChar(*low);
                m_at += 10;
            } else if (QChar::isSurrogate(*unit)) {
                if (half->isEmpty())
                    *half = QStringLiteral("\\u") + QString::fromLatin1(data + m_at, 4);
                result += QChar(QChar::ReplacementCharacter);
                m_at += 4;
            } else {
                result += QChar(*unit);
                m_at += 4;
            }
            break;
        }
        default:
            fail();
        }
        start = m_at;
    }
}

JsonField JsonArrayReader::value(int depth)
{
    JsonField field;
    if (m_at >= m_bytes.size())
        fail();
    const char c = m_bytes[m_at];
    const QByteArrayView rest = m_bytes.sliced(m_at);
    if (c == '"') {
        ++m_at;
        QString half;
        field.text = text(&half);
        field.kind = half.isEmpty() ? JsonField::Kind::Text : JsonField::Kind::HalfText;
        if (!half.isEmpty())
            field.text = half;
    } else if (c == '{' || c == '[') {
        skipContainer(depth);
        field.kind = JsonField::Kind::Other;
    } else if (rest.startsWith("null")) {
        m_at += 4;
        field.kind = JsonField::Kind::Null;
    } else if (rest.startsWith("true") || rest.startsWith("false")) {
        m_at += c == 't' ? 4 : 5;
        field.kind = JsonField::Kind::Other;
    } else if (c == '-' || std::isdigit(uchar(c))) {
        field = number();
    } else {
        fail();
    }
    return field;
}

JsonField JsonArrayReader::number()
{
    const qsizetype start = m_at;
    const auto digits = [this] {
        const qsizetype first = m_at;
        while (m_at < m_bytes.size() && std::isdigit(uchar(m_bytes[m_at])))
            ++m_at;
        if (m_at == first)
            fail();
    };
    take('-');
    if (!take('0'))
        digits();
    bool whole = true;
    if (take('.')) {
        whole = false;
        digits();
    }
    if (take('e') || take('E')) {
        whole = false;
        if (!take('+'))
            take('-');
        digits();
    }
    if (m_at - start > LongestField)
        throw FileProblem({Problem::Kind::FieldTooLong, {QString::number(line())}});
    const QByteArray literal = m_bytes.sliced(start, m_at - start).toByteArray();
    JsonField field;
    field.kind = JsonField::Kind::WholeNumber;
    if (whole) {
        field.text = QString::fromLatin1(literal);
        return field;
    }
    // 2.0 and 1e3 are whole numbers too, as long as a double holds them exactly.
    constexpr double Exact = 9007199254740992.0; // 2^53
    bool ok = false;
    const double number = literal.toDouble(&ok);
    if (ok && std::isfinite(number) && number == std::trunc(number) && std::abs(number) <= Exact)
        field.text = QString::number(qint64(number));
    else
        field.kind = JsonField::Kind::Other;
    return field;
}

void JsonArrayReader::skipContainer(int depth)
{
    // A value no column can hold, read only to find its end; deeper than any sane file nests.
    constexpr int Deepest = 256;
    if (depth >= Deepest)
        fail();
    const char open = m_bytes[m_at++];
    const char end = open == '{' ? '}' : ']';
    skipBlanks();
    if (take(end))
        return;
    do {
        skipBlanks();
        if (open == '{') {
            expect('"');
            QString half;
            text(&half);
            skipBlanks();
            expect(':');
            skipBlanks();
        }
        value(depth + 1);
        skipBlanks();
    } while (take(','));
    expect(end);
}

Report import(const QSqlDatabase &series, const QSqlDatabase &forgen, const QByteArray &data, const Options &options)
{
    QByteArrayView bytes(data);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    requireUtf8(bytes);
    Checker checker(series, forgen);
    Report report;
    // Each row is written as soon as it is checked, and all of them are rolled back when one
    // is refused without skipping: rows are never held all at once.
    Writer writer(series);
    const auto take = [&](const Row &row) {
        ++report.rows;
        const auto outcome = checker.check(row, options);
        if (const Problem *problem = std::get_if<Problem>(&outcome))
            report.refused << Refusal{report.rows, *problem};
        else
            writer.write(std::get<Row>(outcome));
    };
    if (options.format == Format::Csv)
        readCsv(bytes, take);
    else
        readJson(bytes, take);
    if (!report.refused.isEmpty() && !options.skipBadRows)
        return report;
    writer.commit();
    report.added = writer.written();
    report.written = true;
    return report;
}

} // namespace CatalogueImport
