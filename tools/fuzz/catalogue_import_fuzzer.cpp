// libFuzzer target for the CSV and JSON import: no file may crash or hang the readers or the
// import, the CSV reader must read back what the export's quoting makes of its records, the
// JSON reader must agree with Qt's parser on every text of a file both accept, and nothing
// stored may hold a control character or half of a UTF-16 pair.

#include "app/ProgramText.h"
#include "data/CatalogueExport.h"
#include "data/CatalogueImport.h"
#include "data/CatalogueSchema.h"
#include "lang/LanguageTables.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fault(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

QSqlDatabase memoryDatabase(const QString &name, const QStringList &statements)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        fault("no SQLite");
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            fault("schema not made");
    }
    return db;
}

void checkCsvReader(const QByteArray &bytes)
{
    QList<QStringList> records;
    try {
        CatalogueImport::CsvReader reader(bytes);
        QStringList record;
        while (reader.next(record))
            records << record;
    } catch (const CatalogueImport::FileProblem &) {
        return;
    }
    // What the export writes of these records reads back as the same records.
    QByteArray written;
    for (const QStringList &record : std::as_const(records)) {
        QStringList fields;
        for (const QString &field : record)
            fields << CatalogueExport::csvField(field.isNull() ? QVariant() : QVariant(field));
        written += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    QList<QStringList> again;
    CatalogueImport::CsvReader reader(written);
    for (QStringList record; reader.next(record);)
        again << record;
    if (again != records)
        fault("CSV records differ after writing them");
    for (qsizetype r = 0; r < records.size(); ++r) {
        for (qsizetype f = 0; f < records[r].size(); ++f) {
            if (again[r][f].isNull() != records[r][f].isNull())
                fault("a NULL field became a text or the other way round");
        }
    }
}

void checkJsonReader(const QByteArray &bytes)
{
    QList<QList<CatalogueImport::JsonField>> objects;
    try {
        CatalogueImport::JsonArrayReader reader(bytes);
        QList<CatalogueImport::JsonField> object;
        while (reader.next(object))
            objects << object;
    } catch (const CatalogueImport::FileProblem &) {
        return;
    }
    bool halves = false;
    for (const auto &object : std::as_const(objects)) {
        for (const CatalogueImport::JsonField &field : object) {
            if (!field.name.isValidUtf16() || !field.text.isValidUtf16())
                fault("a JSON text holds half of a UTF-16 pair");
            // A half in a name stands as U+FFFD (the name is then no column's).
            halves = halves || field.kind == CatalogueImport::JsonField::Kind::HalfText
                     || field.name.contains(QChar(QChar::ReplacementCharacter));
        }
    }
    if (halves)
        return; // Qt's parser stores those as something else
    // Qt's parser reads what ours accepts (it also takes raw control characters, which ours refuses).
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Qt also refuses what it cannot hold: a nesting deeper than its own limit, a number beyond
    // a double's range (JSON allows both; ours refuses the one and reads the other as no number).
    if (error.error == QJsonParseError::DeepNesting || error.error == QJsonParseError::IllegalNumber)
        return;
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != objects.size())
        fault("our JSON reader accepts what Qt's refuses");
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QJsonObject theirs = document.array().at(i).toObject();
        QSet<QString> names;
        for (const CatalogueImport::JsonField &field : objects[i])
            names.insert(field.name);
        if (names.size() != objects[i].size())
            continue; // a name twice: which value Qt keeps is its own affair
        for (const CatalogueImport::JsonField &field : objects[i]) {
            const QJsonValue value = theirs.value(field.name);
            if (field.kind == CatalogueImport::JsonField::Kind::Text && value.toString() != field.text)
                fault("a JSON text differs from Qt's reading");
            if (field.kind == CatalogueImport::JsonField::Kind::Null && !value.isNull())
                fault("a JSON null differs from Qt's reading");
        }
    }
}

// The whole import into an empty catalogue; whatever it stores holds no control character
// outside the synopsis and no half of a UTF-16 pair.
void checkImport(const QSqlDatabase &series, const QSqlDatabase &forgen, const QByteArray &bytes, CatalogueImport::Format format)
{
    CatalogueImport::Options options;
    options.format = format;
    options.skipBadRows = true;
    try {
        CatalogueImport::import(series, forgen, bytes, options);
    } catch (const UserError &) {
        return;
    }
    QSqlQuery query(series);
    if (!query.exec(QStringLiteral("select nome_serie, nome_original, genero, editor from serie")))
        fault("catalogue not read");
    while (query.next()) {
        for (int i = 0; i < 4; ++i) {
            const QString text = query.value(i).toString();
            if (!text.isValidUtf16())
                fault("a stored text holds half of a UTF-16 pair");
            for (const QChar c : text) {
                if (c.category() == QChar::Other_Control)
                    fault("a stored text holds a control character");
            }
        }
    }
    if (!query.exec(QStringLiteral("delete from serie")))
        fault("catalogue not emptied");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    ProgramText::setTexts(&LanguageTables::programMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QSqlDatabase series = memoryDatabase(QStringLiteral("series"), CatalogueSchema::seriesStatements());
    static const QSqlDatabase forgen = memoryDatabase(QStringLiteral("forgen"), CatalogueSchema::forgenStatements());
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    bool utf8 = true;
    try {
        CatalogueImport::requireUtf8(bytes);
    } catch (const CatalogueImport::FileProblem &) {
        utf8 = false;
    }
    if (utf8) {
        checkCsvReader(bytes);
        checkJsonReader(bytes);
    }
    checkImport(series, forgen, bytes, CatalogueImport::Format::Csv);
    checkImport(series, forgen, bytes, CatalogueImport::Format::Json);
    return 0;
}
