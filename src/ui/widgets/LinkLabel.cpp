/*
 * A label styled as a link that opens its Jump address with the desktop's URL handler on a left
 * click, and keeps the click from reaching its parent.
 */
#include "ui/widgets/LinkLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

LinkLabel::LinkLabel(QWidget *parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoMousePropagation);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    setPalette(colours);
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Only a left-button release inside the label, with an address set, opens it.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || m_jump.isEmpty())
        return;
    if (!QDesktopServices::openUrl(QUrl(m_jump)))
        emit notOpened(m_jump);
}
