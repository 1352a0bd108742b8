#pragma once

#include <QString>

// Writes plausible synthetic catalogues: for trying the program out, for screenshots and for
// benchmarks.
namespace DemoCatalogue {

struct Options
{
    int series = 100;
    int pictures = 0;       // this many series get a picture and a synopsis
    int pictureSide = 148;  // a 148 x 148 24-bit BMP is about 64 KB
    int synopsisBytes = 0;  // 0: a short synopsis; more: further paragraphs up to about this size
    int minGenres = 0;      // each series gets minGenres to maxGenres different genres
    int maxGenres = 3;
    quint32 seed = 20261212;
};

// Creates a plain series database at path (which must not exist) filled as asked.
void writeSeriesDatabase(const QString &path, const Options &options);

// Creates a plain genres and formats database at path (which must not exist).
void writeForgenDatabase(const QString &path);

// Seals a new catalogue into an existing program folder: series.dll always (refusing to replace
// one that holds series unless replace is true, CatalogueService::CatalogueNotEmpty; the one
// replaced is kept among the backups), forgen.dll only when it is missing. Throws UserError.
void writeSealedCatalogue(const QString &programFolder, const Options &options, bool replace);

// The first files of a new program folder: forgen.dll with the vocabularies and an empty
// series.dll, each only when it does not exist, the folder made when missing. Returns the names
// of the files written.
QStringList initialiseProgramFolder(const QString &programFolder);

} // namespace DemoCatalogue
