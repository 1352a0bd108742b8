#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where to show the main window at the position the settings remember. A position that would
// put the window wholly outside every screen (it was saved on a monitor that is gone) brings
// the window back, centred on the primary screen with its top-left corner on that screen; any
// other position is used as it is.
//
// window: the window's frame at the remembered position; screens: the available areas of all
// screens (QScreen::availableGeometry); primary: the primary screen's available area.
QPoint visibleWindowPosition(const QRect &window, const QList<QRect> &screens, const QRect &primary);

// The size to give the window for a remembered one. A size smaller than the designed one either
// way, or one that fits no screen's available area (a value nobody wrote, a screen that is gone),
// gives the designed size. Without any screen known, no side may pass LargestWindowSide.
//
// remembered: the window's size without its frame, as saved; designed: the least size the
// window has; screens: the available areas of all screens.
QSize restoredWindowSize(QSize remembered, QSize designed, const QList<QRect> &screens);

// The most pixels a window's side can have on any display system the program runs on.
inline constexpr int LargestWindowSide = 32767;
