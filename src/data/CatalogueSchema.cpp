/*
 * Describes the catalogue's three tables as column specs: kind, text length and integer range,
 * with the first spec of each table as its key. createTable turns these specs into CREATE TABLE
 * statements whose CHECK constraints make the database enforce the same limits. seriesStatements
 * and forgenStatements give the statements that create the two databases; the second also seeds
 * genres and formats with IDs from 1 in list order. Both end by stamping the schema version.
 * fieldSpec, columnNames and missingColumns let callers validate values and existing databases
 * against the same specs.
 */
#include "data/CatalogueSchema.h"

#include <QSqlQuery>

#include <QHash>

namespace CatalogueSchema {

namespace {

using Kind = FieldSpec::Kind;

// Bounds of signed 16-bit and 32-bit integers, the ranges the SMALLINT columns and the keys allow.
constexpr qint64 Int16Min = -32768;
constexpr qint64 Int16Max = 32767;
constexpr qint64 Int32Max = 2147483647;

const QHash<QString, QList<FieldSpec>> &specsByTable()
{
    // Entries are name, kind, maximum text length (0: unlimited), minimum, maximum. List order is
    // the column order of CREATE TABLE and columnNames, and the first entry becomes the key.
    static const QHash<QString, QList<FieldSpec>> specs = {
        {QStringLiteral("serie"),
         {
             {QStringLiteral("PK"), Kind::Integer, 0, 1, Int32Max},
             {QStringLiteral("nome_serie"), Kind::Text, 255, 0, 0},
             {QStringLiteral("nome_original"), Kind::Text, 255, 0, 0},
             {QStringLiteral("genero"), Kind::Text, 255, 0, 0},
             {QStringLiteral("ano"), Kind::Integer, 0, Int16Min, Int16Max},
             {QStringLiteral("duracao"), Kind::Integer, 0, Int16Min, Int16Max},
             {QStringLiteral("iFormato"), Kind::Integer, 0, Int16Min, Int16Max},
             {QStringLiteral("editor"), Kind::Text, 50, 0, 0},
             {QStringLiteral("temporadas"), Kind::Integer, 0, Int16Min, Int16Max},
             {QStringLiteral("episodios"), Kind::Integer, 0, Int16Min, Int16Max},
             {QStringLiteral("classifica"), Kind::Integer, 0, 0, 255},
             {QStringLiteral("imagem"), Kind::Blob, 0, 0, 0},
             {QStringLiteral("texto"), Kind::Text, 0, 0, 0},
             {QStringLiteral("iGenero"), Kind::Integer, 0, Int16Min, Int16Max},
         }},
        {QStringLiteral("generos"),
         {
             {QStringLiteral("ID"), Kind::Integer, 0, 1, Int32Max},
             {QStringLiteral("nome_genero"), Kind::Text, 50, 0, 0},
         }},
        {QStringLiteral("formatos"),
         {
             {QStringLiteral("ID"), Kind::Integer, 0, 1, Int32Max},
             {QStringLiteral("nome_formato"), Kind::Text, 50, 0, 0},
         }},
    };
    return specs;
}

QString sqlText(const QString &value)
{
    QString escaped = value;
    // Doubling each apostrophe makes a valid SQL literal: O'Neil becomes 'O''Neil'.
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// The column definition that enforces a spec inside the database as well.
QString columnDefinition(const FieldSpec &spec, bool isKey)
{
    const QString &name = spec.name;
    // The key gets no CHECK; its range 1..Int32Max is left to the spec's users.
    if (isKey)
        return name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    switch (spec.kind) {
    case Kind::Integer: {
        // A range inside 0..255 gives TINYINT, others SMALLINT: classifica 0..255 is TINYINT, ano
        // −32768..32767 SMALLINT. In SQLite these names only set affinity, so the CHECK does the
        // enforcing.
        const QString type = spec.maximum <= 255 && spec.minimum >= 0 ? QStringLiteral("TINYINT") : QStringLiteral("SMALLINT");
        return QStringLiteral("%1 %2 CHECK (%1 BETWEEN %3 AND %4)").arg(name, type).arg(spec.minimum).arg(spec.maximum);
    }
    case Kind::Text:
        if (spec.maxLength > 0)
            return QStringLiteral("%1 VARCHAR(%2) COLLATE NOCASE CHECK (length(%1) <= %2)").arg(name).arg(spec.maxLength);
        return name + QStringLiteral(" TEXT");
    case Kind::Blob:
        // Blob columns leave the switch and get a plain BLOB with no check.
        break;
    }
    return name + QStringLiteral(" BLOB");
}

QString createTable(const QString &table)
{
    QStringList columns;
    const QList<FieldSpec> &specs = specsByTable()[table];
    // i == 0 marks the first spec as the table's key.
    for (qsizetype i = 0; i < specs.size(); ++i)
        columns << columnDefinition(specs[i], i == 0);
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(table, columns.join(QStringLiteral(",\n  ")));
}

QString versionStatement()
{
    // Writes SchemaVersion into SQLite's user_version header field.
    return QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion);
}

} // namespace

const QStringList &portugueseGenreNames()
{
    // forgenStatements numbers these from 1 in this order, so "Acção" gets ID 1 and "Terror" ID
    // 20; reordering changes stored IDs.
    static const QStringList names = {
        QStringLiteral("Acção"),    QStringLiteral("Animação"),  QStringLiteral("Aventura"),
        QStringLiteral("Biografia"), QStringLiteral("Comédia"),  QStringLiteral("Crime"),
        QStringLiteral("Desporto"), QStringLiteral("Documentário"), QStringLiteral("Drama"),
        QStringLiteral("Fantasia"), QStringLiteral("Far West"),  QStringLiteral("Ficção Científica"),
        QStringLiteral("Guerra"),   QStringLiteral("História"),  QStringLiteral("Mistério"),
        QStringLiteral("Musical"),  QStringLiteral("Policial"),  QStringLiteral("Romance"),
        QStringLiteral("Suspense"), QStringLiteral("Terror"),
    };
    return names;
}

const QStringList &defaultFormatNames()
{
    // Numbered from 1 the same way: DVD is ID 1, Betamax ID 10.
    static const QStringList names = {
        QStringLiteral("DVD"),       QStringLiteral("Blu-ray"),   QStringLiteral("VHS"),
        QStringLiteral("Digital"),   QStringLiteral("4K UHD"),    QStringLiteral("Streaming"),
        QStringLiteral("Televisão"), QStringLiteral("Laserdisc"), QStringLiteral("Video CD"),
        QStringLiteral("Betamax"),
    };
    return names;
}

QStringList seriesStatements()
{
    return {createTable(QStringLiteral("serie")), versionStatement()};
}

QStringList forgenStatements()
{
    // Tables come before their inserts, and the version statement comes last.
    QStringList statements = {createTable(QStringLiteral("generos")), createTable(QStringLiteral("formatos"))};
    const QStringList &genres = portugueseGenreNames();
    for (qsizetype i = 0; i < genres.size(); ++i)
        statements << QStringLiteral("INSERT INTO generos (ID, nome_genero) VALUES (%1, %2)").arg(i + 1).arg(sqlText(genres[i]));
    const QStringList &formats = defaultFormatNames();
    for (qsizetype i = 0; i < formats.size(); ++i)
        statements << QStringLiteral("INSERT INTO formatos (ID, nome_formato) VALUES (%1, %2)").arg(i + 1).arg(sqlText(formats[i]));
    statements << versionStatement();
    return statements;
}

QList<FieldSpec> fieldSpecs(const QString &table)
{
    return specsByTable().value(table);
}

std::optional<FieldSpec> fieldSpec(const QString &table, const QString &column)
{
    // The table name must match exactly, while columns match regardless of case.
    const auto specs = specsByTable().constFind(table);
    if (specs == specsByTable().constEnd())
        return std::nullopt;
    for (const FieldSpec &spec : *specs) {
        if (spec.name.compare(column, Qt::CaseInsensitive) == 0)
            return spec;
    }
    return std::nullopt;
}

QStringList columnNames(const QString &table)
{
    QStringList names;
    for (const FieldSpec &spec : specsByTable().value(table))
        names << spec.name;
    return names;
}

QStringList missingColumns(const QSqlDatabase &database, const QStringList &tables)
{
    QStringList missing;
    for (const QString &table : tables) {
        QStringList present;
        QSqlQuery info(database);
        if (info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            while (info.next())
                present << info.value(1).toString();
        }
        if (present.isEmpty()) {
            missing << table;
            continue;
        }
        for (const QString &column : columnNames(table)) {
            // Only spec columns the database lacks are reported, extra columns are not: a serie
            // table without iGenero gives "serie.iGenero".
            if (!present.contains(column, Qt::CaseInsensitive))
                missing << table + QLatin1Char('.') + column;
        }
    }
    return missing;
}

QStringList forgenTables()
{
    return {QStringLiteral("generos"), QStringLiteral("formatos")};
}

QStringList seriesTables()
{
    return {QStringLiteral("serie")};
}

} // namespace CatalogueSchema
