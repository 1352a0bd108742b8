#pragma once

#include "app/UserError.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Series read from a CSV or JSON file as CatalogueExport writes them, added to a catalogue.
// Every value is checked against the schema (text lengths, numbers and their ranges, a known
// format by number or name, genre names of any of the six languages, written in the catalogue's
// own vocabulary). All or nothing: one refused row adds nothing, unless bad rows are skipped.
// A row whose PK exists already is refused unless replacing is asked for (the whole series is
// replaced then, its picture and synopsis too); without a PK a series gets a new one.
namespace CatalogueImport {

enum class Format { Csv, Json };

struct Options
{
    Format format = Format::Csv;
    bool skipBadRows = false;
    bool replaceExisting = false;
};

struct Report
{
    int added = 0;        // replaced series included
    QStringList refused; // "row 3: ..." for each refused row
    bool written = false; // false: nothing was changed
};

// Throws UserError for a file that cannot be read as a whole (encoding, layout, columns).
Report import(const QSqlDatabase &series, const QSqlDatabase &forgen, const QByteArray &data, const Options &options);

// The records of an RFC 4180 text; throws UserError for an unterminated quote.
QList<QStringList> parseCsv(const QString &text);

} // namespace CatalogueImport
