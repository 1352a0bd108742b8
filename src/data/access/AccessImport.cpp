/*
 * Builds a new catalogue database from an Access one. NewDatabase creates a .partial file beside
 * the target with the given schema, opens it and begins a transaction; commit() commits, closes,
 * renames the file into place and syncs the folder. Without commit, its destructor deletes the
 * partial file. copyTable checks each field spec of a table against the Access columns, then
 * streams the rows through a ValueFilter into a prepared INSERT. Counts are gathered locally and
 * added to the caller's Report only after commit, so an import that throws adds nothing to it.
 */
#include "data/access/AccessImport.h"

#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"
#include "data/access/AccessDatabase.h"
#include "data/access/StoredPicture.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <functional>

namespace AccessImport {

namespace {

using CatalogueSchema::FieldSpec;

// A new catalogue database written beside its target and put in its place when complete.
class NewDatabase
{
public:
    NewDatabase(const QString &target, const QStringList &schema)
        : m_target(target)
        , m_partial(target + QStringLiteral(".partial"))
        , m_connection(QStringLiteral("import:") + target)
    {
        QFile::remove(m_partial); // what an interrupted import left
        DatabaseConnection::createFile(m_partial, schema);
        m_connection.open(m_partial);
        // Begun here, so every statement up to commit() falls in one transaction.
        run(QStringLiteral("BEGIN"));
    }

    ~NewDatabase()
    {
        // After commit the file has become the target, so there is nothing to remove.
        if (m_committed)
            return;
        // The connection is closed before the file is removed.
        m_connection.close();
        QFile::remove(m_partial);
    }

    QSqlDatabase database() const { return m_connection.database(); }

    void run(const QString &statement)
    {
        QSqlQuery query(database());
        if (!query.exec(statement))
            throw DatabaseError(
                ProgramText("NewDatabaseNotWritten", {ProgramText::path(m_target), ProgramText::verbatim(query.lastError().text())}));
    }

    void commit()
    {
        run(QStringLiteral("COMMIT"));
        m_connection.close(); // every change is in the file, synced
        // The target is touched only here, once the partial file is complete; if the rename fails,
        // m_committed stays false and the destructor deletes the partial file.
        if (std::rename(QFile::encodeName(m_partial).constData(), QFile::encodeName(m_target).constData()) != 0)
            throw DatabaseError(ProgramText("NewDatabaseNotPlaced", {ProgramText::path(m_partial), ProgramText::path(m_target)}));
        // Set right after the rename, since the partial file no longer exists under its old name.
        m_committed = true;
        platform::syncFolder(QFileInfo(m_target).absolutePath());
    }

private:
    QString m_target;
    QString m_partial;
    DatabaseConnection m_connection;
    bool m_committed = false;
};

// Text accepts both short and long text. The Blob case leaves the switch and falls to the Binary
// comparison, which is also the result for any other value.
bool fits(AccessTable::ColumnKind kind, FieldSpec::Kind spec)
{
    switch (spec) {
    case FieldSpec::Kind::Integer:
        return kind == AccessTable::ColumnKind::Integer;
    case FieldSpec::Kind::Text:
        return kind == AccessTable::ColumnKind::Text || kind == AccessTable::ColumnKind::LongText;
    case FieldSpec::Kind::Blob:
        break;
    }
    return kind == AccessTable::ColumnKind::Binary;
}

// Decides what to store for one value of a row; may note it in the report instead.
using ValueFilter = std::function<QVariant(const FieldSpec &, qint64 key, QVariant value)>;

// Copies every live row of an Access table into the table of the same name, column by column.
int copyTable(AccessDatabase &source, const QString &table, NewDatabase &target, const ValueFilter &filter)
{
    AccessTable rows(source, table);
    const ProgramText file = ProgramText::path(source.path());
    const ProgramText tableName = ProgramText::verbatim(table);
    // The schema's field specs decide what is copied. The first spec is the row key
    // (positions[0]), so the list is expected to hold at least one spec.
    const QList<FieldSpec> specs = CatalogueSchema::fieldSpecs(table);
    QList<int> positions;
    QStringList names;
    for (const FieldSpec &spec : specs) {
        const int position = rows.columnIndex(spec.name);
        const ProgramText column = ProgramText::verbatim(spec.name);
        // A missing or wrongly typed column means the file is not a catalogue, and nothing of this
        // table is copied.
        if (position < 0)
            throw AccessError(ProgramText("AccessNotCatalogue", {file, ProgramText("AccessColumnMissing", {tableName, column})}));
        if (!fits(rows.columns()[position].kind, spec.kind))
            throw AccessError(ProgramText("AccessNotCatalogue", {file, ProgramText("AccessColumnOtherKind", {column, tableName})}));
        positions << position;
        names << spec.name;
    }
    QSqlQuery insert(target.database());
    // For example, the names ID and nome give "INSERT INTO generos (ID, nome) VALUES (?, ?)". The
    // table and column names come from the schema, not from the Access file.
    insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, names.join(QStringLiteral(", ")), QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
    int count = 0;
    while (rows.next()) {
        const QVariant key = rows.value(positions[0]);
        // A row whose key is NULL counts as damage and ends the whole import.
        if (key.isNull())
            throw AccessError(ProgramText("AccessDamaged", {file, ProgramText("AccessRowWithoutKey", {tableName})}));
        for (qsizetype i = 0; i < specs.size(); ++i) {
            // The filter receives the row's key with each value, so a skipped value can be
            // recorded by key.
            const QVariant value = filter(specs[i], key.toLongLong(), rows.value(positions[i]));
            insert.bindValue(int(i), value);
        }
        // A failed insert ends the whole import: the transaction is never committed, and
        // NewDatabase's destructor removes the partial file as the stack unwinds.
        if (!insert.exec())
            throw DatabaseError(ProgramText("AccessRowNotStored", {ProgramText::verbatim(key.toString()), tableName, file,
                                                                   ProgramText::verbatim(insert.lastError().text())}));
        ++count;
    }
    return count;
}

// Integers and texts go over as they are; a NULL stays NULL, with the type of its column.
QVariant plain(const FieldSpec &spec, qint64, const QVariant &value)
{
    // Non-null values pass through unchanged.
    if (!value.isNull())
        return value;
    switch (spec.kind) {
    case FieldSpec::Kind::Integer:
        // A typed null, so the bound NULL keeps its column's type.
        return QVariant(QMetaType(QMetaType::LongLong));
    case FieldSpec::Kind::Text:
        return QVariant(QMetaType(QMetaType::QString));
    case FieldSpec::Kind::Blob:
        break;
    }
    return QVariant(QMetaType(QMetaType::QByteArray));
}

} // namespace

void importVocabularies(const QString &accessFile, const QString &target, Report &report)
{
    AccessDatabase source(accessFile);
    NewDatabase database(target, CatalogueSchema::forgenStatements());
    // The new file comes with this version's vocabularies; the installation's own replace them.
    database.run(QStringLiteral("DELETE FROM generos"));
    // Both tables are emptied before copying, so the Access rows, keys included, are the only rows
    // in them.
    database.run(QStringLiteral("DELETE FROM formatos"));
    const int genres = copyTable(source, QStringLiteral("generos"), database, plain);
    const int formats = copyTable(source, QStringLiteral("formatos"), database, plain);
    database.commit();
    // Reached only after commit, so a failed import leaves the caller's counts as they were.
    report.genres += genres;
    report.formats += formats;
}

void importSeries(const QString &accessFile, const QString &target, Report &report)
{
    AccessDatabase source(accessFile);
    NewDatabase database(target, CatalogueSchema::seriesStatements());
    Report found;
    // Counts each non-empty synopsis in texto; every column other than imagem goes through plain.
    const auto filter = [&found](const FieldSpec &spec, qint64 key, const QVariant &value) -> QVariant {
        if (spec.name == QLatin1String("texto") && !value.toString().isEmpty())
            ++found.synopses;
        if (spec.name != QLatin1String("imagem"))
            return plain(spec, key, value);
        const QByteArray stored = value.toByteArray();
        // An empty picture is no picture, as the program itself treats it.
        if (stored.isEmpty())
            return plain(spec, key, QVariant());
        // Decides whether the bytes are a BMP, a BMP inside an OLE object, or neither.
        const StoredPicture::Reading picture = StoredPicture::read(stored);
        if (picture.form == StoredPicture::Form::Unknown) {
            // An unrecognised picture is recorded with its table, key, column and problem and
            // stored as NULL, so the row itself is still copied.
            found.skipped.append({QStringLiteral("serie"), key, spec.name, picture.problem});
            return plain(spec, key, QVariant());
        }
        ++found.pictures;
        if (picture.form == StoredPicture::Form::WrappedBitmap)
            ++found.unwrappedPictures;
        // The BMP itself is stored, taken out of the OLE object when it came in one.
        return picture.bitmap;
    };
    found.series = copyTable(source, QStringLiteral("serie"), database, filter);
    database.commit();
    // Reached only after commit; the counts gathered in found are added to the caller's report.
    report.series += found.series;
    report.pictures += found.pictures;
    report.unwrappedPictures += found.unwrappedPictures;
    report.synopses += found.synopses;
    report.skipped += found.skipped;
}

void importDatabase(uSettings::PairId id, const QString &accessFile, const QString &target, Report &report)
{
    // Forgen takes the vocabularies; any other pair id takes the series.
    if (id == uSettings::PairId::Forgen)
        importVocabularies(accessFile, target, report);
    else
        importSeries(accessFile, target, report);
}

QString summary(const Report &report)
{
    QString text = QStringLiteral("Imported %1 series with %2 pictures (%3 of them taken out of OLE objects) and %4 synopses; "
                                  "%5 genres and %6 formats.\n")
                       .arg(report.series)
                       .arg(report.pictures)
                       .arg(report.unwrappedPictures)
                       .arg(report.synopses)
                       .arg(report.genres)
                       .arg(report.formats);
    // One indented line follows for each skipped value.
    text += QStringLiteral("Skipped values: %1.\n").arg(report.skipped.size());
    for (const SkippedValue &value : report.skipped)
        text += QStringLiteral("  %1 %2, column %3: %4\n").arg(value.table).arg(value.key).arg(value.column, value.problem.in(ProgramText::English));
    return text;
}

} // namespace AccessImport
