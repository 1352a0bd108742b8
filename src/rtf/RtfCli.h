#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The RTF commands of quindrelo-cli:
//   rtf-text FILE.rtf            prints the text the reader recovers, one line per paragraph
//   rtf-roundtrip IN.rtf OUT.rtf reads IN and writes it to OUT with the RTF writer
// Returns 0 on success, 1 on an error (reported on `err`), 2 on bad usage (usage on `err`).
// rtf-roundtrip builds a QTextDocument, so it needs a QGuiApplication (offscreen is enough).
int runRtfCliCommand(const QString &command, const QStringList &arguments, QTextStream &out,
                     QTextStream &err);

// The usage lines of the two commands, each ending with '\n'.
QString rtfCliUsage();
