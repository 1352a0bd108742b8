#pragma once

// Helpers shared by the RTF tests: a document with every format the layer keeps, in the six
// interface languages, and a comparison of documents by what a reader sees.

#include <QList>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace rtftest {

// One sample sentence per interface language (pt, de, en, es, fr, it), each with the letters
// that need more than ASCII.
QStringList languageSamples();

// Fills `doc` with `text` spread over paragraphs of every alignment, indents and spacing, and
// runs of every character format the RTF layer keeps.
void buildFormattedDocument(QTextDocument &doc, const QString &text);

// A line per block: its paragraph format, then each run of text with its effective character
// format (faces and sizes left unset resolve to the document's default font).
QStringList describe(const QTextDocument &doc);

} // namespace rtftest
