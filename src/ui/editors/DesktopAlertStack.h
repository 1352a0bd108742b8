#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class DesktopAlertWindow;
class QWidget;

// Places the notices of one window: the first at the centre of the window, each further one
// shown while others are open just below the lowest of them, centred on the window likewise.
// A notice leaves the stack when it closes; the others stay where they are.
class DesktopAlertStack : public QObject
{
    Q_OBJECT

public:
    static constexpr int Gap = 6;

    explicit DesktopAlertStack(QObject *parent = nullptr);

    // Moves `notice` (already sized) to its place over `owner`'s window and keeps it until it
    // closes.
    void place(DesktopAlertWindow *notice, const QWidget *owner);

    // The open notices, the oldest first.
    QList<DesktopAlertWindow *> notices() const;

private:
    QList<QPointer<DesktopAlertWindow>> m_notices;
};
