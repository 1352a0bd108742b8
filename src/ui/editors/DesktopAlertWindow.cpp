/*
 * A single frameless notice that fades in and shows a header, a text and a time bar, then fades
 * out and closes itself. start() runs an elapsed clock and three timers. The close timer ends the
 * notice after its display time, and the fade timer starts the fade-out FadeOut milliseconds
 * earlier. The tick repaints every 40 ms, so the bar follows remainingTime(). A click closes the
 * notice at once, and WA_DeleteOnClose then deletes it.
 */
#include "ui/editors/DesktopAlertWindow.h"

#include "lang/MessageText.h"

#include "ui/art/Art.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextLayout>

namespace {

constexpr int FadeIn = 160;     // milliseconds
constexpr int FadeOut = 320;
constexpr int Tick = 40;        // repaint of the time bar
constexpr int Accent = 4;       // width of the coloured left edge
constexpr int Margin = 12;
constexpr int IconSize = 16;

const QColor AccentColour(47, 109, 181);
const QColor BorderColour(143, 168, 200);
const QColor HeaderColour(24, 52, 88);
const QColor TextColour(32, 32, 32);
const QColor DividerColour(213, 222, 233);

} // namespace

DesktopAlertWindow::DesktopAlertWindow(const DesktopAlertContent &content, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_content(content)
    , m_fade(new QPropertyAnimation(this, "windowOpacity", this))
{
    setObjectName(QStringLiteral("JvDesktopAlertForm"));
    // Closing deletes the notice, whether from the timer or a click.
    setAttribute(Qt::WA_DeleteOnClose);
    // Showing does not activate the notice, so the user's window keeps its keyboard focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(m_content.size);
    setAccessibleName(m_content.header);
    setAccessibleDescription(displayedText());
    // The icon is drawn at the screen's pixel ratio, so it stays sharp on high-density displays.
    m_icon = Art::picture(QStringLiteral("INFO"), QSize(IconSize, IconSize), devicePixelRatioF());

    // Coarse timers may fire up to 5 % early; a notice stays its whole display time.
    m_closeTimer.setTimerType(Qt::PreciseTimer);
    m_fadeTimer.setTimerType(Qt::PreciseTimer);
    m_closeTimer.setSingleShot(true);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::close);
    m_fadeTimer.setSingleShot(true);
    connect(&m_fadeTimer, &QTimer::timeout, this, &DesktopAlertWindow::fadeOut);
    // Repeating, unlike the two single-shot timers; it stops with the window.
    m_tick.setInterval(Tick);
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

QString DesktopAlertWindow::displayedText() const
{
    return messageLines(m_content.text);
}

void DesktopAlertWindow::start()
{
    // A negative display time counts as zero, which closes the notice as soon as the event loop
    // runs.
    const int time = std::max(0, m_content.displayTime);
    // Fading needs at least 4 × (160 + 320) = 1920 ms. For 5000 ms, the fade-in ends at 160 and
    // the fade-out runs from 4680 until the close at 5000. Shorter notices stay fully opaque.
    const bool fades = time >= 4 * (FadeIn + FadeOut);
    if (fades) {
        setWindowOpacity(0.0);
        m_fade->setDuration(FadeIn);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->start();
        m_fadeTimer.start(time - FadeOut);
    }
    show();
    m_clock.start();
    m_closeTimer.start(time);
    m_tick.start();
}

int DesktopAlertWindow::remainingTime() const
{
    // Before start() the whole display time remains.
    if (!m_clock.isValid())
        return m_content.displayTime;
    // With 5000 ms and 1200 elapsed, 3800 remain, never less than zero.
    return std::max<int>(0, m_content.displayTime - int(m_clock.elapsed()));
}

void DesktopAlertWindow::fadeOut()
{
    m_fade->stop();
    m_fade->setDuration(FadeOut);
    // Starting from the present opacity lets a fade-in still running give way without a jump.
    m_fade->setStartValue(windowOpacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
}

void DesktopAlertWindow::mousePressEvent(QMouseEvent *event)
{
    // Any press is accepted and closes the notice at once.
    event->accept();
    close();
}

void DesktopAlertWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();

    QLinearGradient ground(area.topLeft(), area.bottomLeft());
    ground.setColorAt(0.0, QColor(255, 255, 255));
    ground.setColorAt(1.0, QColor(238, 243, 249));
    painter.fillRect(area, ground);
    painter.fillRect(QRect(0, 0, Accent, area.height()), AccentColour);
    painter.setPen(BorderColour);
    // Pulled in by one pixel, so the right and bottom border lines fall inside the widget.
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    // Header: the icon and the header text on one line.
    const int left = Accent + Margin - 2;
    const int right = area.width() - Margin;
    const QFontMetrics headerMetrics(m_content.headerFont);
    // The header line is as tall as the icon or the font, whichever is taller; the icon is centred
    // in it.
    const int headerHeight = std::max(IconSize, headerMetrics.height());
    const int top = 9;
    painter.drawPixmap(left, top + (headerHeight - IconSize) / 2, m_icon);
    const int headerLeft = left + IconSize + 6;
    painter.setFont(m_content.headerFont);
    painter.setPen(HeaderColour);
    painter.drawText(QRect(headerLeft, top, right - headerLeft, headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     headerMetrics.elidedText(m_content.header, Qt::ElideRight, right - headerLeft));

    const int divider = top + headerHeight + 5;
    painter.fillRect(QRect(left, divider, right - left, 1), DividerColour);

    // Text: its own lines, each wrapped at word boundaries, clipped above the time bar.
    const QRect textArea(left, divider + 6, right - left, area.height() - divider - 6 - 7);
    painter.setFont(m_content.textFont);
    painter.setPen(TextColour);
    painter.setClipRect(textArea);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, displayedText());
    painter.setClipping(false);

    // Time bar along the bottom edge, shrinking towards the left.
    const int time = std::max(1, m_content.displayTime);
    const int full = area.width() - Accent - 2;
    // Widened to 64 bits before multiplying. At width 300 the full bar is 294, and 2500 of 5000 ms
    // left gives 147.
    const int length = int(qint64(full) * remainingTime() / time);
    QColor bar = AccentColour;
    bar.setAlpha(120);
    painter.fillRect(QRect(Accent + 1, area.height() - 3, length, 2), bar);
}
