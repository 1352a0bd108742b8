#pragma once

#include <QLineEdit>

// The quick filter's text box: Esc empties it (and, once empty, passes on as usual).
class FilterBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit FilterBox(QWidget *parent = nullptr);

    // Within the box's least and greatest widths: a menu bar places its corner widget by its
    // size hint, and a box given a fixed width must not reach beyond the bar's end.
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
