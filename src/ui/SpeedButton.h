#pragma once

#include <QToolButton>

// A flat tool-bar button with its glyph over its caption; a caption too wide for one line wraps
// onto two. It follows the action it carries (caption, hint, enabled flag) or, as a drop-down
// button, opens its menu when pressed.
class SpeedButton : public QToolButton
{
    Q_OBJECT

public:
    explicit SpeedButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
