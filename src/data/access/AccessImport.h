#pragma once

#include "app/ProgramText.h"
#include "app/uSettings.h"

#include <QList>
#include <QString>

// Brings over the catalogue of an earlier installation: its two Microsoft Access databases
// become catalogue databases of this version, row for row: every key (gaps included), every text
// as stored, every picture as the BMP file it is or holds, every synopsis character for character.
//
// Rows are streamed: one row, with its picture and its synopsis, is in memory at a time. The new
// database is written in one transaction to a file beside its target and put in the target's
// place only when complete, so a failure leaves the target as it was and nothing half-written.
namespace AccessImport {

// A value that could not be brought over; the original file still holds it.
struct SkippedValue
{
    QString table;
    qint64 key = 0;
    QString column;
    ProgramText problem; // what the value is instead
};

struct Report
{
    int series = 0;
    int pictures = 0;          // brought over, of which
    int unwrappedPictures = 0; // taken out of an OLE object
    int synopses = 0;          // not empty
    int genres = 0;
    int formats = 0;
    QList<SkippedValue> skipped;
};

// Tables generos and formatos of an Access genres-and-formats database into a new catalogue
// database at target. Names are taken as stored, in whatever language they were written.
// Throws AccessError (an unreadable file, a missing table or column) or DatabaseError.
void importVocabularies(const QString &accessFile, const QString &target, Report &report);

// Table serie of an Access series database into a new catalogue database at target.
void importSeries(const QString &accessFile, const QString &target, Report &report);

// The database of one sealed file pair: the vocabularies for forgen, the series for series.
void importDatabase(uSettings::PairId id, const QString &accessFile, const QString &target, Report &report);

// What was brought over and what was skipped, in English lines for the command line.
QString summary(const Report &report);

} // namespace AccessImport
