/*
 * Helpers for restoring the main window. A remembered position is kept unless the frame meets no
 * screen at all. A remembered size is kept unless it is smaller than the designed size or fits no
 * screen.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

QPoint visibleWindowPosition(const QRect &window, const QList<QRect> &screens, const QRect &primary)
{
    const bool onSomeScreen =
        std::any_of(screens.cbegin(), screens.cend(), [&window](const QRect &screen) { return screen.intersects(window); });
    // An invalid primary area falls back to the first listed screen. With no screens, home is
    // invalid and the remembered position is returned unchanged.
    const QRect home = primary.isValid() ? primary : screens.value(0);
    if (onSomeScreen || !home.isValid())
        return window.topLeft();
    QRect placed = window;
    placed.moveCenter(home.center());
    // A window larger than the screen keeps its title bar within reach.
    return QPoint(std::max(placed.left(), home.left()), std::max(placed.top(), home.top()));
}

QSize restoredWindowSize(QSize remembered, QSize designed, const QList<QRect> &screens)
{
    if (remembered.width() < designed.width() || remembered.height() < designed.height())
        return designed;
    const auto holds = [&remembered](const QSize &area) {
        return remembered.width() <= area.width() && remembered.height() <= area.height();
    };
    const bool fits = screens.isEmpty()
                          ? holds(QSize(LargestWindowSide, LargestWindowSide))
                          : std::any_of(screens.cbegin(), screens.cend(), [&holds](const QRect &screen) { return holds(screen.size()); });
    return fits ? remembered : designed;
}
