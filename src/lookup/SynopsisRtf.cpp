#include "lookup/SynopsisRtf.h"

#include "app/ProgramText.h"
#include "rtf/RtfWriter.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace lookup {

QByteArray synopsisRtf(const QString &summaryHtml, const QString &source, const QUrl &address, int language)
{
    if (summaryHtml.trimmed().isEmpty())
        return {};
    QTextDocument document;
    // Only the text and its simple formats come in: no pictures or links are fetched for it.
    document.setHtml(summaryHtml);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    const QString credit = ProgramText("LookupSynopsisSource", {ProgramText::verbatim(source),
                                                                ProgramText::verbatim(address.toDisplayString())})
                               .in(language);
    cursor.insertText(credit);
    return RtfWriter::write(document);
}

} // namespace lookup
