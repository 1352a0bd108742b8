#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace lookup {

// A show database's summary (a little HTML: paragraphs, <b>, <i>, <br>, entities) as the RTF
// synopsis the catalogue stores, written by our RTF writer, with a last paragraph naming the
// source and its address in language 1..6. An empty summary gives an empty result.
QByteArray synopsisRtf(const QString &summaryHtml, const QString &source, const QUrl &address, int language);

} // namespace lookup
