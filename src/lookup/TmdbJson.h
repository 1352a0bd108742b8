#pragma once

#include "lookup/ShowRecord.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QUrl>

// TMDB's answers (API version 3) as records. Only the documented fields are read; a field of
// another type than documented (or null) reads as absent. An answer that is not JSON of the
// documented shape throws LookupError. Names and overviews come in the language the request asked
// for; a poster is a path under imageBase.
namespace lookup::TmdbJson {

// GET /search/tv?query=NAME&language=..: {"page": 1, "results": [{...}, ...], ...}, best first.
QList<ShowRecord> parseSearch(const QByteArray &answer, const QUrl &imageBase);
// GET /tv/ID?language=..: one show with its genres, networks, seasons and the last episode aired;
// today decides which seasons have aired.
ShowRecord parseShow(const QByteArray &answer, const QUrl &imageBase, const QDate &today = QDate::currentDate());

} // namespace lookup::TmdbJson
