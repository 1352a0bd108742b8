/*
 * Implements the two RTF commands of the command-line companion. Both read their file through
 * readRtfFile, which rejects non-regular files, unreadable paths and data that does not start as
 * RTF, and rejects files over the synopsis size limit for rtf-roundtrip only. printRtfText passes
 * the bytes to rtfToPlainText and prints the result as UTF-8. roundTripRtf reads the bytes into a
 * QTextDocument under the synopsis paragraph bound and writes them back through RtfWriter. Every
 * failure is reported on the error stream after the command name, and the function then returns
 * false.
 */
#include "rtf/RtfCli.h"

#include "rtf/RtfLimits.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextStream>

namespace {

// Reads an RTF file; on failure reports on `err` and returns false.
bool readRtfFile(const QString &command, const QString &path, QByteArray &data, QTextStream &err)
{
    QFile file(path);
    // Only a regular file: a FIFO would block the open for ever.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) {
        err << command << ": cannot read " << path << ": it is not a regular file\n";
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        err << command << ": cannot read " << path << ": " << file.errorString() << '\n';
        return false;
    }
    // Only rtf-roundtrip is size-bounded; rtf-text reads a file of any size. The shift prints the
    // limit in megabytes: 4 << 20 bytes prints as 4.
    if (command == QLatin1String("rtf-roundtrip") && file.size() > rtf::LargestSynopsisFile) {
        err << command << ": " << path << " is too large to be a synopsis: at most " << (rtf::LargestSynopsisFile >> 20)
            << " MB\n";
        return false;
    }
    data = file.readAll();
    if (!looksLikeRtf(data)) {
        err << command << ": " << path << " is not an RTF file (it does not start with {\\rtf)\n";
        return false;
    }
    return true;
}

} // namespace

bool printRtfText(const QString &path, QTextStream &out, QTextStream &err)
{
    QByteArray data;
    if (!readRtfFile(QStringLiteral("rtf-text"), path, data, err))
        return false;
    out.setEncoding(QStringConverter::Utf8);
    const QString text = rtfToPlainText(data);
    // An empty result prints nothing, not even a blank line.
    if (!text.isEmpty())
        out << text << '\n';
    out.flush();
    return true;
}

bool roundTripRtf(const QString &input, const QString &output, QTextStream &err)
{
    const QString command = QStringLiteral("rtf-roundtrip");
    QByteArray data;
    if (!readRtfFile(command, input, data, err))
        return false;
    QTextDocument document;
    // The same bounds as a synopsis added to a series: millions of paragraphs are not one.
    const RtfReadResult read = RtfReader::read(data, &document, {0, rtf::MostSynopsisParagraphs, 0});
    if (!read.ok) {
        err << command << ": " << input << ": " << read.error << '\n';
        return false;
    }
    if (read.cut) {
        err << command << ": " << input << " is too large to be a synopsis: at most " << rtf::MostSynopsisParagraphs
            << " paragraphs\n";
        return false;
    }
    QSaveFile file(output);
    // QSaveFile replaces OUT only on commit, so a failed open, write or commit leaves an existing
    // OUT as it was. The short-circuit stops at the first step that fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(RtfWriter::write(document)) < 0 || !file.commit()) {
        err << command << ": cannot write " << output << ": " << file.errorString() << '\n';
        return false;
    }
    return true;
}
