/*
 * Line edit with a clear button and a 255-character limit; its size hint is clamped to its width
 * bounds, and a bare Esc empties it.
 */
#include "ui/widgets/FilterBox.h"

#include <QKeyEvent>

FilterBox::FilterBox(QWidget *parent)
    : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    setMaxLength(255); // as long as the longest text it is compared with
}

QSize FilterBox::sizeHint() const
{
    QSize hint = QLineEdit::sizeHint();
    hint.setWidth(qBound(minimumWidth(), hint.width(), maximumWidth()));
    return hint;
}

void FilterBox::keyPressEvent(QKeyEvent *event)
{
    // Modified Esc, or Esc on an empty box, goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
