/*
 * A read-only text view bound to one field: its FieldLink reports each new value of the current
 * row, and showValue puts it into the memo as plain text.
 */
#include "ui/editors/DatasetMemo.h"

#include "ui/editors/FieldLink.h"

DatasetMemo::DatasetMemo(const QString &fieldName, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_link(new FieldLink(fieldName, this))
{
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One pixel of margin keeps the text close to the panel's edge.
    document()->setDocumentMargin(1);

    // The panel's own colour shows through; the text is navy whether or not the memo has focus.
    setBackgroundRole(QPalette::Window);
    // With no fill of its own, the viewport lets the panel's Window colour show.
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, colours.color(group, QPalette::Window));
        colours.setColor(group, QPalette::Text, QColor(0, 0, 128));
    }
    setPalette(colours);

    connect(m_link, &FieldLink::valueChanged, this, &DatasetMemo::showValue);
}

void DatasetMemo::setDataset(Dataset *dataset)
{
    m_link->setDataset(dataset);
}

void DatasetMemo::showValue(const QVariant &value)
{
    // A null field shows as an empty memo.
    const QString text = value.isNull() ? QString() : value.toString();
    // Setting the same text again would replace the document and lose the user's selection and
    // scroll position.
    if (text != toPlainText())
        setPlainText(text);
}
