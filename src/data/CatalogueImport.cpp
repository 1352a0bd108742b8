#include "data/CatalogueImport.h"

#include "app/ProgramText.h"
#include "data/CatalogueExport.h"
#include "data/CatalogueSchema.h"
#include "data/GenreVocabulary.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

#include <algorithm>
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

constexpr int RowTextIndex = int(Problem::Kind::NotTextOrNumber) + 1;

using Row = QHash<QString, QVariant>; // absent column: not given; null QVariant: NULL

// Written by the export and accepted, but not stored: the format's name is checked against its
// number, the synopsis's plain text is left out (the synopsis itself is the RTF file).
const QStringList ReadOnlyColumns = {QStringLiteral("formato"), QStringLiteral("sinopse")};

// A JSON value that is neither a text, a whole number nor null (an object, a list, true, 1.5).
struct NotTextOrNumber
{
};

QVariant nullValue()
{
    return QVariant(QMetaType::fromType<QString>());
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
        throw UserError(query.lastError().text());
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
                if (number < spec.minimum || number > spec.maximum)
                    return Problem{Problem::Kind::OutOfRange, {QString::number(number), column, QString::number(spec.minimum), QString::number(spec.maximum)}};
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
        if (const QVariant genres = stored.value(QStringLiteral("genero")); !genres.isNull() && genres.isValid()) {
            QStringList names;
            for (const QString &part : genres.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const int id = m_genreIds.value(part.trimmed().toCaseFolded(), 0);
                if (id == 0 || !m_genres.contains(id))
                    return Problem{Problem::Kind::UnknownGenre, {part.trimmed()}};
                names << m_genres.value(id);
            }
            stored.insert(QStringLiteral("genero"), names.join(QLatin1Char(',')));
        }
        if (const QVariant key = stored.value(QStringLiteral("PK")); !key.isNull() && key.isValid()) {
            if (m_keysSeen.contains(key.toLongLong()))
                return Problem{Problem::Kind::KeyTwice, {QString::number(key.toLongLong())}};
            m_keysSeen.insert(key.toLongLong());
            QSqlQuery exists(m_series);
            exists.prepare(QStringLiteral("select count(*) from serie where PK = ?"));
            exists.addBindValue(key);
            if (!exists.exec() || !exists.next())
                throw UserError(exists.lastError().text());
            if (exists.value(0).toInt() > 0) {
                if (options.renumberExisting)
                    stored.remove(QStringLiteral("PK")); // a new series: the catalogue gives it a number
                else if (!options.replaceExisting)
                    return Problem{Problem::Kind::Exists, {QString::number(key.toLongLong())}};
            }
        }
        return stored;
    }

private:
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
    if (!db.transaction())
        throw UserError(db.lastError().text());
    try {
        for (const Row &row : std::as_const(accepted)) {
            const QStringList names = row.keys();
            const QStringList marks(names.size(), QStringLiteral("?"));
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("insert or replace into serie (%1) values (%2)")
                               .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            for (const QString &name : names)
                insert.addBindValue(row.value(name));
            if (!insert.exec())
                throw UserError(insert.lastError().databaseText());
            ++report.added;
        }
        if (!db.commit())
            throw UserError(db.lastError().text());
    } catch (...) {
        db.rollback();
        throw;
    }
    report.written = true;
    return report;
}

} // namespace CatalogueImport
