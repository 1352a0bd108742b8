#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QPropertyAnimation;

// What one notice shows, fixed when it is shown.
struct DesktopAlertContent
{
    QString header;
    QString text;      // lines may be separated by "\r", "\n" or "\r\n"
    QFont headerFont;
    QFont textFont;
    QSize size;
    int displayTime = 0; // milliseconds
};

// One shown notice: a frameless window over its owner with an icon, a header, the text and a thin
// bar that runs down with the display time. It takes no focus, fades in, fades out at the end of
// its display time and then closes and deletes itself. A click closes it early.
class DesktopAlertWindow : public QWidget
{
    Q_OBJECT

public:
    DesktopAlertWindow(const DesktopAlertContent &content, QWidget *owner);

    const DesktopAlertContent &content() const { return m_content; }
    // The text as it is laid out: its lines separated by "\n".
    QString displayedText() const;

    // Shows the notice at its place and starts its display time.
    void start();

    // Milliseconds of display time left (0 once it has run out).
    int remainingTime() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void fadeOut();

    DesktopAlertContent m_content;
    QPixmap m_icon;
    QElapsedTimer m_clock;
    QTimer m_closeTimer;
    QTimer m_fadeTimer;
    QTimer m_tick;
    QPropertyAnimation *m_fade;
};
