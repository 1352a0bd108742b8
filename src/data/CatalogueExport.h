#pragma once

#include "app/UserError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QSqlDatabase;

// Every series of a catalogue written out for other programs: every column, the format's name
// beside its number, NULL kept apart from an empty text. CSV per RFC 4180 (UTF-8, CRLF line
// ends, a field quoted when it holds a comma, a quote, a line break or blanks at its ends; an
// empty text is written as "" and NULL as nothing; a text that a spreadsheet would run as a
// formula is marked as text, see csvField) or JSON (an array of objects, NULL as null).
// Pictures and synopses, when asked for, go beside the file as <PK>.bmp and <PK>.rtf, and the
// synopsis's plain text into the column "sinopse".
namespace CatalogueExport {

enum class Format { Csv, Json };

struct Options
{
    Format format = Format::Csv;
    bool byteOrderMark = false; // CSV: lets spreadsheets recognise UTF-8
    bool pictures = false;
    bool synopses = false;
    // The plain text of an RTF synopsis (the rich-text reader lives above this layer).
    std::function<QString(const QByteArray &)> synopsisText;
    // Replace files that exist already (the target, a picture or synopsis beside it); without
    // it, write refuses to begin when any of them exists.
    bool overwrite = false;
    // The folder of the catalogue's sealed files, the work folder "@" and backups/: when given,
    // write refuses every file inside it or leading to one of its files (refuseProtectedTarget).
    QString programFolder;
};

// The stored columns of a series that are written and read back, in table order.
const QStringList &storedColumns();
// The columns written, in order. The link to an online show database (SeriesLinks) follows in
// linkColumns() when the catalogue holds any.
QStringList columns(const Options &options);
// "link_source", "link_id", "link_address", "link_date": a series's link, empty when it has none.
const QStringList &linkColumns();

// Every file an export to `target` writes, as absolute paths: the target first, then the
// <PK>.bmp and <PK>.rtf beside it of the series that have a picture or a synopsis, when asked
// for. Throws UserError when the series cannot be read.
QStringList filesWritten(const QString &target, const QSqlDatabase &series, const Options &options);
// Those of filesWritten that exist already (a link that leads nowhere included).
QStringList existingFiles(const QString &target, const QSqlDatabase &series, const Options &options);
// Throws UserError when writing `target` would change a file of the program folder: a target
// inside it (the sealed files, the work folder "@", backups/), or a name outside that leads to
// one of its files through a symbolic or hard link. Nothing to check for an empty folder.
void refuseProtectedTarget(const QString &target, const QString &programFolder);

// Writes the series of `series` (table serie) with the format names of `forgen` (table
// formatos) to `target`, replaced whole. Every file is checked before the first is written:
// protected files (with programFolder) and existing ones (without overwrite) are refused with
// a UserError naming them. Returns the number of series written. Throws UserError.
int write(const QSqlDatabase &series, const QSqlDatabase &forgen, const QString &target, const Options &options);

// Whether a column written holds text (a name, the genres, the format's name, the synopsis's
// plain text) rather than a number.
bool isTextColumn(const QString &column);

// One CSV field as written. A text cell (of a text column) that begins with what a spreadsheet
// takes for a formula (=, +, -, @, a tab, a carriage return) gets an apostrophe in front, which
// spreadsheets show the text behind, and so does one that begins with an apostrophe itself:
// the import takes one leading apostrophe off every text cell.
QString csvField(const QVariant &value, bool textCell = false);

} // namespace CatalogueExport
