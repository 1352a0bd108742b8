#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// The two catalogue databases: series.mdb with table serie, forgen.mdb with the vocabularies
// generos and formatos. Both are SQLite files under their historical names.
namespace CatalogueSchema {

// Written into every database we create, so that a later version can tell which layout it holds.
inline constexpr int SchemaVersion = 1;

QStringList seriesStatements();
// Creates generos with the twenty Portuguese genre names and formatos with the video formats.
QStringList forgenStatements();

// The twenty genres in their fixed order (ID 1 to 20), Portuguese names.
const QStringList &portugueseGenreNames();
// The video formats that a new catalogue offers, in ID order.
const QStringList &defaultFormatNames();

// What a column may hold; checked before a row is stored so that the user gets a clear message.
struct FieldSpec
{
    enum class Kind { Integer, Text, Blob };
    QString name;
    Kind kind = Kind::Text;
    int maxLength = 0;    // text: at most this many characters; 0 for no limit
    qint64 minimum = 0;   // integers
    qint64 maximum = 0;
};

std::optional<FieldSpec> fieldSpec(const QString &table, const QString &column);
// Every column of a table, in the table's order (its key first); empty for an unknown table.
QList<FieldSpec> fieldSpecs(const QString &table);

// The columns of a table that the program reads and writes, in table order; every one of them
// must be there for the program to work on the table.
QStringList columnNames(const QString &table);

// What a database lacks of the given tables and the columns the program needs ("serie",
// "serie.genero"); empty when nothing is missing.
QStringList missingColumns(const QSqlDatabase &database, const QStringList &tables);

// The tables of each file: generos and formatos in forgen.mdb, serie in series.mdb.
QStringList forgenTables();
QStringList seriesTables();

} // namespace CatalogueSchema
