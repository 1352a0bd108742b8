/*
 * Installs itself as the parent's event filter and, on each resize of the parent, re-places every
 * followed child from its recorded geometry plus the parent's growth beyond the designed size.
 */
#include "ui/widgets/EdgeAnchors.h"

#include <QEvent>
#include <QWidget>

EdgeAnchors::EdgeAnchors(QWidget *parent, QSize designed)
    : QObject(parent)
    , m_parent(parent)
    , m_designed(designed)
{
    parent->installEventFilter(this);
}

void EdgeAnchors::follow(QWidget *child, Qt::Orientations growth)
{
    m_children.append({child, child->geometry(), growth});
    place();
}

bool EdgeAnchors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_parent && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void EdgeAnchors::place()
{
    // Growth can be negative: designed 400 wide, now 350, a horizontally growing child 200 wide
    // becomes 150.
    const QSize growth = m_parent->size() - m_designed;
    for (const Anchored &anchored : std::as_const(m_children)) {
        // A deleted child leaves a null pointer and is skipped.
        if (!anchored.child)
            continue;
        QRect geometry = anchored.designed;
        if (anchored.growth & Qt::Horizontal)
            geometry.setWidth(geometry.width() + growth.width());
        if (anchored.growth & Qt::Vertical)
            geometry.setHeight(geometry.height() + growth.height());
        anchored.child->setGeometry(geometry);
    }
}
