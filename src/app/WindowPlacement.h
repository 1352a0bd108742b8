#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Where to show the main window at the position the settings remember. A position that would
// put the window wholly outside every screen (it was saved on a monitor that is gone) brings
// the window back, centred on the primary screen with its top-left corner on that screen; any
// other position is used as it is.
//
// window: the window's frame at the remembered position; screens: the available areas of all
// screens (QScreen::availableGeometry); primary: the primary screen's available area.
QPoint visibleWindowPosition(const QRect &window, const QList<QRect> &screens, const QRect &primary);
