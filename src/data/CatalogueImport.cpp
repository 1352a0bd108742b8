#include "data/CatalogueImport.h"

#include "app/ProgramText.h"
#include "data/CatalogueExport.h"
#include "data/CatalogueSchema.h"
#include "data/GenreVocabulary.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "platform/FileAccess.h"
#include "rtf/RtfLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cctype>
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

constexpr int RowTextIndex = int(Problem::Kind::TooManyParagraphs) + 1;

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

QVariant nullValue()
{
    return QVariant(QMetaType::fromType<QString>());
}

UserError notRead(const QSqlQuery &query)
{
    return UserError(ProgramText("CatalogueNotRead", {ProgramText::verbatim(query.lastError().text())}));
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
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

QString decodedText(const QByteArray &data)
{
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FileProblem({Problem::Kind::NotUtf8, {}});
    return text;
}

QList<Row> csvRows(const QString &text)
{
    // Fields are kept apart as read: an empty field is NULL, a quoted empty field an empty text.
    QList<Row> rows;
    const QList<QStringList> records = parseCsv(text);
    if (records.isEmpty())
        throw FileProblem({Problem::Kind::NoHeader, {}});
    const QStringList header = records.first();
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList &fields = records[r];
        if (fields.size() == 1 && fields[0].isEmpty())
            continue;
        if (fields.size() != header.size())
            throw FileProblem({Problem::Kind::FieldCount, {QString::number(r + 1), QString::number(fields.size()), QString::number(header.size())}});
        Row row;
        for (qsizetype i = 0; i < header.size(); ++i)
            row.insert(header[i], fields[i].isNull() ? nullValue() : QVariant(fields[i]));
        rows << row;
    }
    return rows;
}

QList<Row> jsonRows(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw FileProblem({Problem::Kind::NotJsonArray, {error.errorString()}});
    QList<Row> rows;
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject())
            throw FileProblem({Problem::Kind::EntryNotObject, {QString::number(rows.size() + 1)}});
        Row row;
        const QJsonObject object = value.toObject();
        for (auto field = object.begin(); field != object.end(); ++field) {
            if (field->isNull())
                row.insert(field.key(), nullValue());
            else if (field->isDouble() && field->toDouble() == double(qint64(field->toDouble())))
                row.insert(field.key(), QString::number(qint64(field->toDouble())));
            else if (field->isString())
                row.insert(field.key(), field->toString());
            else
                row.insert(field.key(), QVariant::fromValue(NotTextOrNumber{}));
        }
        rows << row;
    }
    return rows;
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
    {
    }

    // The values to store, or the reason the row is refused.
    std::variant<Row, Problem> check(const Row &row, const Options &options)
    {
        Row stored;
        for (const QString &column : CatalogueExport::storedColumns()) {
            if (!row.contains(column))
                continue;
            const QVariant value = row.value(column);
            if (value.metaType() == QMetaType::fromType<NotTextOrNumber>())
                return Problem{Problem::Kind::NotTextOrNumber, {column}};
            if (value.isNull()) {
                stored.insert(column, nullValue());
                continue;
            }
            const CatalogueSchema::FieldSpec spec = *CatalogueSchema::fieldSpec(QStringLiteral("serie"), column);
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
            QSqlQuery exists(m_series);
            exists.prepare(QStringLiteral("select count(*) from serie where PK = ?"));
            exists.addBindValue(key);
            if (!exists.exec() || !exists.next())
                throw notRead(exists);
            if (exists.value(0).toInt() > 0) {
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
        if (!stored.contains(Synopsis) && row.contains(SynopsisText)) {
            const QVariant text = row.value(SynopsisText);
            if (text.metaType() == QMetaType::fromType<NotTextOrNumber>())
                return Problem{Problem::Kind::NotTextOrNumber, {SynopsisText}};
            if (!text.isNull()) {
                if (const std::optional<Problem> problem = synopsisProblem(text.toString().toUtf8(), SynopsisText))
                    return *problem;
            }
            stored.insert(Synopsis, text.isNull() ? nullValue() : QVariant(text.toString()));
        }
        return stored;
    }

private:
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
    // No column holds more than the longest synopsis text; a longer field is a hostile or broken
    // file, refused before it is copied around.
    constexpr qsizetype LongestField = 16 * 1024 * 1024;
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;     // inside quotes
    bool wasQuoted = false;  // the field began with a quote
    const auto endField = [&] {
        record << (field.isEmpty() && !wasQuoted ? QString() : field);
        field = QString();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (field.size() > LongestField)
            throw FileProblem({Problem::Kind::FieldTooLong, {QString::number(records.size() + 1)}});
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
            field = QLatin1String("");
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endField();
            records << record;
            record.clear();
        } else {
            field += c;
        }
    }
    if (quoted)
        throw FileProblem({Problem::Kind::QuoteNotClosed, {}});
    if (!field.isEmpty() || wasQuoted || !record.isEmpty()) {
        endField();
        records << record;
    }
    return records;
}

Report import(const QSqlDatabase &series, const QSqlDatabase &forgen, const QByteArray &data, const Options &options)
{
    const QString text = decodedText(data);
    const QList<Row> rows = options.format == Format::Csv ? csvRows(text) : jsonRows(text);
    if (!rows.isEmpty()) {
        QStringList unknown;
        for (const QString &column : rows.first().keys()) {
            if (!CatalogueExport::storedColumns().contains(column) && !ReadOnlyColumns.contains(column))
                unknown << column;
        }
        if (!unknown.isEmpty())
            throw FileProblem({Problem::Kind::UnknownColumns, {unknown.join(QStringLiteral(", "))}});
        if (!rows.first().contains(QStringLiteral("nome_serie")))
            throw FileProblem({Problem::Kind::NameColumnMissing, {}});
    }
    Checker checker(series, forgen);
    Report report;
    report.rows = int(rows.size());
    QList<Row> accepted;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto outcome = checker.check(rows[i], options);
        if (const Problem *problem = std::get_if<Problem>(&outcome))
            report.refused << Refusal{int(i + 1), *problem};
        else
            accepted << std::get<Row>(outcome);
    }
    if (!report.refused.isEmpty() && !options.skipBadRows)
        return report;

    QSqlDatabase db = series;
    const auto notWritten = [](const QSqlError &error) {
        return UserError(ProgramText("CatalogueNotWritten", {ProgramText::verbatim(error.text())}));
    };
    if (!db.transaction())
        throw notWritten(db.lastError());
    try {
        for (const Row &row : std::as_const(accepted)) {
            const QStringList names = row.keys();
            const QStringList marks(names.size(), QStringLiteral("?"));
            QString statement = QStringLiteral("insert into serie (%1) values (%2)")
                                    .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            if (names.contains(Key)) {
                // A replaced series keeps the columns the file does not give (the row as a
                // whole would be deleted and written anew by "insert or replace").
                QStringList updates;
                for (const QString &name : names) {
                    if (name != Key)
                        updates << QStringLiteral("%1 = excluded.%1").arg(name);
                }
                statement += QStringLiteral(" on conflict (PK) do update set ") + updates.join(QStringLiteral(", "));
            }
            QSqlQuery insert(db);
            insert.prepare(statement);
            for (const QString &name : names)
                insert.addBindValue(row.value(name));
            if (!insert.exec())
                throw notWritten(insert.lastError());
            ++report.added;
        }
        if (!db.commit())
            throw notWritten(db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
    report.written = true;
    return report;
}

} // namespace CatalogueImport
