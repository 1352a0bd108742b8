/*
 * Keeps guarded pointers to the notices it has placed and stacks each new one below those still
 * visible.
 */
#include "ui/editors/DesktopAlertStack.h"

#include "ui/editors/DesktopAlertWindow.h"

DesktopAlertStack::DesktopAlertStack(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("JvDesktopAlertStack"));
}

void DesktopAlertStack::place(DesktopAlertWindow *notice, const QWidget *owner)
{
    // Centred on the whole frame of the owner's top-level window, title bar included.
    const QPoint centre = owner->window()->frameGeometry().center();
    QRect place(QPoint(), notice->size());
    place.moveCenter(centre);

    const QList<DesktopAlertWindow *> open = notices();
    if (!open.isEmpty()) {
        int bottom = open.first()->geometry().bottom();
        for (const DesktopAlertWindow *other : open)
            bottom = std::max(bottom, other->geometry().bottom());
        // If the lowest open notice ends at y 400, the new one starts at 400 + 1 + 6 = 407.
        place.moveTop(bottom + 1 + Gap);
    }
    notice->move(place.topLeft());

    m_notices.append(notice);
    // A deleted notice's QPointer turns null, and removing the null entries drops it from the
    // list.
    connect(notice, &QObject::destroyed, this, [this] { m_notices.removeAll(nullptr); });
}

QList<DesktopAlertWindow *> DesktopAlertStack::notices() const
{
    QList<DesktopAlertWindow *> open;
    for (const QPointer<DesktopAlertWindow> &notice : m_notices) {
        // Hidden notices are skipped, so a closed notice stops counting before it is deleted.
        if (notice && notice->isVisible())
            open.append(notice);
    }
    return open;
}
