#pragma once

#include "lookup/ShowRecord.h"

#include <QByteArray>
#include <QList>

// TVmaze's answers as records. Only the documented fields are read; a field of another type than
// documented (or null) reads as absent. An answer that is not JSON of the documented shape throws
// LookupError.
namespace lookup::TvmazeJson {

// GET /search/shows?q=NAME: [{"score": n, "show": {...}}, ...], best first.
QList<ShowRecord> parseSearch(const QByteArray &answer);
// GET /shows/ID?embed[]=seasons&embed[]=episodes: one show with "_embedded".
ShowRecord parseShow(const QByteArray &answer);
// GET /shows/ID/akas: [{"name": "...", "country": {"code": "DE", ...} | null}, ...].
QList<AlternativeTitle> parseAkas(const QByteArray &answer);

} // namespace lookup::TvmazeJson
