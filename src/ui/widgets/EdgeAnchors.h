#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

// Children placed by hand that follow their parent as it grows beyond its designed size. A child
// that grows horizontally keeps the distance between its right edge and the parent's (it
// widens), one that grows vertically keeps its bottom edge's; the other edges stay where they
// were placed. At the designed size every child has exactly the geometry it was given, so a window
// that is not enlarged looks as it was designed.
class EdgeAnchors : public QObject
{
public:
    // Watches parent, whose designed size is `designed`; owned by the parent.
    EdgeAnchors(QWidget *parent, QSize designed);

    // The child's present geometry is its designed one; it grows with the parent as `growth` says.
    void follow(QWidget *child, Qt::Orientations growth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    struct Anchored
    {
        QPointer<QWidget> child;
        QRect designed;
        Qt::Orientations growth;
    };

    QWidget *m_parent;
    QSize m_designed;
    QList<Anchored> m_children;
};
