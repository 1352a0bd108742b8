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

int usageError(const QString &message, QTextStream &err)
{
    err << message << "\nUsage: quindrelo-cli COMMAND [ARGUMENTS]\n" << rtfCliUsage();
    return 2;
}

} // namespace

QString rtfCliUsage()
{
    return QStringLiteral(
        "  rtf-text FILE.rtf\n"
        "      Prints the text of an RTF file as UTF-8, one line per paragraph.\n"
        "  rtf-roundtrip IN.rtf OUT.rtf\n"
        "      Reads an RTF file and writes it again with Quindrelo's RTF writer.\n");
}

int runRtfCliCommand(const QString &command, const QStringList &arguments, QTextStream &out,
                     QTextStream &err)
{
    if (command == QLatin1String("rtf-text")) {
        if (arguments.size() != 1)
            return usageError(QStringLiteral("rtf-text takes one file"), err);
        QByteArray data;
        if (!readRtfFile(command, arguments.at(0), data, err))
            return 1;
        out.setEncoding(QStringConverter::Utf8);
        const QString text = rtfToPlainText(data);
        if (!text.isEmpty())
            out << text << '\n';
        out.flush();
        return 0;
    }
    if (command == QLatin1String("rtf-roundtrip")) {
        if (arguments.size() != 2)
            return usageError(QStringLiteral("rtf-roundtrip takes an input and an output file"), err);
        QByteArray data;
        if (!readRtfFile(command, arguments.at(0), data, err))
            return 1;
        QTextDocument document;
        // The same bounds as a synopsis added to a series: millions of paragraphs are not one.
        const RtfReadResult read = RtfReader::read(data, &document, {0, rtf::MostSynopsisParagraphs, 0});
        if (!read.ok) {
            err << command << ": " << arguments.at(0) << ": " << read.error << '\n';
            return 1;
        }
        if (read.cut) {
            err << command << ": " << arguments.at(0) << " is too large to be a synopsis: at most "
                << rtf::MostSynopsisParagraphs << " paragraphs\n";
            return 1;
        }
        QSaveFile file(arguments.at(1));
        if (!file.open(QIODevice::WriteOnly) || file.write(RtfWriter::write(document)) < 0
            || !file.commit()) {
            err << command << ": cannot write " << arguments.at(1) << ": " << file.errorString()
                << '\n';
            return 1;
        }
        return 0;
    }
    return usageError(QStringLiteral("unknown command: %1").arg(command), err);
}
