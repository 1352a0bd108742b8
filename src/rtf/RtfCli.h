#pragma once

#include <QString>

class QTextStream;

// The work of quindrelo-cli's RTF commands; their command lines are read above this layer.
// Each returns false after reporting on `err` what went wrong.

// rtf-text FILE.rtf: prints the text the reader recovers, as UTF-8, one line per paragraph.
bool printRtfText(const QString &path, QTextStream &out, QTextStream &err);

// rtf-roundtrip IN.rtf OUT.rtf: reads IN and writes it to OUT with the RTF writer. Builds a
// QTextDocument, so it needs a QGuiApplication (offscreen is enough).
bool roundTripRtf(const QString &input, const QString &output, QTextStream &err);
