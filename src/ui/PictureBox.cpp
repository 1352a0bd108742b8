/*
 * Draws the picture given to setImage centred in the frame's contents, reduced with its aspect
 * kept when larger than them, and passes every mouse move on as mouseMoved.
 */
#include "ui/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget *parent)
    : QFrame(parent)
{
    setMouseTracking(true);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
}

void PictureBox::setImage(const QImage &image)
{
    m_image = image;
    // Dropping the reduced copy makes the next paint scale again. Otherwise a new picture that
    // reduces to the old size would show the old one.
    m_shown = QImage();
    update();
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_image.isNull())
        return;
    const QRect area = contentsRect();
    QSize size = m_image.size();
    // Example: a 400×300 picture in a 200×200 area becomes 200×150 and is placed 25 pixels down.
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                       size.width(), size.height());
    if (size == m_image.size())
        m_shown = m_image;
    else if (m_shown.size() != size)
        m_shown = m_image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(this);
    painter.drawImage(target.topLeft(), m_shown);
}

void PictureBox::mouseMoveEvent(QMouseEvent *event)
{
    QFrame::mouseMoveEvent(event);
    emit mouseMoved();
}
