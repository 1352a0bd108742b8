#include "lookup/SynopsisRtf.h"

#include "app/ProgramText.h"
#include "rtf/RtfWriter.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace lookup {

namespace {

// A document that loads nothing its HTML names (pictures, style sheets): the summary comes from
// outside, and only its text and simple formats are wanted.
class TextOnlyDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace

QByteArray synopsisRtf(const QString &summaryHtml, const QString &source, const QUrl &address, int language)
{
    if (summaryHtml.trimmed().isEmpty())
        return {};
    TextOnlyDocument document;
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
