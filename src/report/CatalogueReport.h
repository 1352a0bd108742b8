#pragma once

#include "lang/LanguageDispatcher.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

// The printable catalogue: every series of a query (the grid's, with its filter and order),
// each with its picture as a thumbnail, its fields under their captions, its genres and its
// synopsis; the title, the date and the totals of those series first. On paper (a PDF, a
// printer) two series share a page and every page is numbered; a synopsis longer than its half
// of the page is cut at a line, marked with "…". As HTML it is one self-contained page: the
// pictures inlined as PNG data, every text escaped.
namespace CatalogueReport {

struct Catalogue
{
    QSqlDatabase series;
    QSqlDatabase forgen;
    // The series query's lines ("select * from serie", the filter's "where" line, "order by").
    QStringList query;
};

struct Options
{
    int language = LanguageDispatcher::Portuguese;
    QDateTime printedAt = QDateTime::currentDateTime();
};

// Paints the pages onto a device that is ready for them (a QPdfWriter, a QPrinter), inside its
// margins. Returns the number of series. Throws UserError when the catalogue cannot be read or
// when the device takes no painter.
int paint(const Catalogue &catalogue, QPagedPaintDevice &device, const Options &options);

// Writes the catalogue to a PDF file (A4), replacing it whole only when complete. Returns the
// number of series. Throws UserError.
int writePdf(const Catalogue &catalogue, const QString &target, const Options &options);

// The catalogue as one HTML page.
QString html(const Catalogue &catalogue, const Options &options, int *seriesCount = nullptr);
// Writes html() to a file (UTF-8), replacing it whole only when complete. Returns the number
// of series. Throws UserError.
int writeHtml(const Catalogue &catalogue, const QString &target, const Options &options);

} // namespace CatalogueReport
