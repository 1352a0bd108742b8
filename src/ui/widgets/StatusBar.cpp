/*
 * Lays out seven fixed-width panels from the left edge, each inside a one-pixel sunken frame, and
 * repaints them all on every paint event. Panels 0 and 3 show their stored text elided, while the
 * rest go through drawing(), which picks the text, colour and light-grey highlight from the
 * unsaved state or the lock keys. The setters store state and repaint only the touched panel
 * through updatePanel. The one-second timer repaints the whole bar so the lock keys are read
 * again. A left press on the grip picture in the right corner starts a system resize when the
 * window's size may change.
 */
#include "ui/widgets/StatusBar.h"

#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/art/Art.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Pixel widths in panel order. Each width includes the panel's frame and the gap after it, and
// together they sum to 940.
constexpr std::array<int, StatusBar::PanelCount> panelWidths{180, 30, 270, 270, 70, 70, 50};

// Panels sit 2 pixels below the bar's top edge with 2 pixels between them, each in a sunken frame
// of one pixel.
constexpr int panelTop = 2;
constexpr int panelGap = 2;
// Every panel's text starts this far below the bar's top edge.
constexpr int textTop = 6;
constexpr int textMargin = 3;
// The emblem's offset from the panel's top-left corner.
constexpr QPoint emblemOffset{3, 2};
// The grip's width; sizeHint also adds it to the panels' total.
constexpr int gripSize = 16;
constexpr int gripTop = 6;
// In milliseconds.
constexpr int repaintInterval = 1000;

// The key names are the keyboard's own, the same in every language.
const QString numLockLabel = QStringLiteral("NUM");
const QString capsLockLabel = QStringLiteral("CAPS");

bool isDrawnPanel(int panel)
{
    return panel != StatusBar::HintPanel && panel != StatusBar::CopyrightPanel;
}

} // namespace

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("JvStatusBar"));
    // The grip in the corner is the bar's own picture; pressing it resizes the window.
    setSizeGripEnabled(false);
    setMouseTracking(true);
    setFixedHeight(BarHeight);
    // NUM and CAPS start with the keyboard's names. A translation row for panel 4 or 5 may replace
    // them through setPanelText.
    m_texts[NumLockPanel] = numLockLabel;
    m_texts[CapsLockPanel] = capsLockLabel;

    // A lock-key reader exists only on the xcb platform. Elsewhere keyLocks() returns a default
    // KeyLocks and readsKeyLocks() is false.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_keyLocks = std::make_unique<KeyLockReader>();

    // Each status tip routed to showMessage, including the empty message when a tip is cleared,
    // reaches panel 0 through this connection.
    connect(this, &QStatusBar::messageChanged, this, &StatusBar::showHintOf);
    m_timer->setObjectName(QStringLiteral("TimerStatus"));
    m_timer->setInterval(repaintInterval);
    // qOverload<> selects QWidget's no-argument update() among its overloads.
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_timer->start();
}

StatusBar::~StatusBar() = default;

// With the widths above: 940 + 16 = 956 pixels wide and 22 high.
QSize StatusBar::sizeHint() const
{
    int width = 0;
    for (const int panel : panelWidths)
        width += panel;
    return {width + gripSize, BarHeight};
}

int StatusBar::panelWidth(int panel) const
{
    return panel >= 0 && panel < PanelCount ? panelWidths[size_t(panel)] : 0;
}

// Example for panel 2 on the 22-pixel bar: left = 180 + 30 = 210, so the frame is (210, 2, 268 by
// 20), and the inner rect is (211, 3, 266 by 18).
QRect StatusBar::panelRect(int panel) const
{
    if (panel < 0 || panel >= PanelCount)
        return {};
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += panelWidths[size_t(i)];
    const QRect frame(left, panelTop, panelWidths[size_t(panel)] - panelGap, height() - panelTop);
    return frame.adjusted(1, 1, -1, -1);
}

QString StatusBar::panelText(int panel) const
{
    // The change text comes from the message table, not from m_texts. It is empty while no table
    // is set or after the table has been deleted.
    if (panel == ChangePanel) {
        if (!m_messages)
            return {};
        return m_messages->at(m_unsaved ? MessageIndex::UnsavedChanges : MessageIndex::NoUnsavedChanges);
    }
    return panel >= 0 && panel < PanelCount ? m_texts[size_t(panel)] : QString();
}

bool StatusBar::setPanelText(int panel, const QString &text)
{
    // This also rejects indexes outside 0..6 before m_texts is indexed.
    if (panel != HintPanel && panel != CopyrightPanel && panel != NumLockPanel && panel != CapsLockPanel)
        return false;
    // Only a changed text causes a repaint.
    if (m_texts[size_t(panel)] != text) {
        m_texts[size_t(panel)] = text;
        updatePanel(panel);
    }
    return true;
}

// Both panels are repainted even when the state has not changed.
void StatusBar::setChangeState(bool unsaved)
{
    m_unsaved = unsaved;
    updatePanel(EmblemPanel);
    updatePanel(ChangePanel);
}

void StatusBar::setMessages(const StringHolder *messages)
{
    // The old table's stringsChanged must stop repainting this bar. On the first call the
    // connection is empty, and disconnect simply returns false.
    disconnect(m_messagesConnection);
    // m_messages is a QPointer, so a deleted table reads as null and panelText returns an empty
    // text.
    m_messages = messages;
    if (messages)
        m_messagesConnection = connect(messages, &StringHolder::stringsChanged, this, [this] { updatePanel(ChangePanel); });
    updatePanel(ChangePanel);
}

void StatusBar::showHintOf(const QString &message)
{
    // Only the statusTip part of the split message is stored in panel 0.
    setPanelText(HintPanel, splitHint(message).statusTip);
}

void StatusBar::rewordHint(const QList<const TranslationTable *> &tables, int from, int to)
{
    const QString shown = m_texts[HintPanel];
    // Nothing is shown, or the language is the same, so there is nothing to reword.
    if (shown.isEmpty() || from == to)
        return;
    for (const TranslationTable *table : tables) {
        for (const TranslationRow &row : table->rows()) {
            QStringList before, after;
            // A Hint row gives one text per language. A "...Hints" list row gives parallel lists,
            // which are compared item by item.
            if (row.kind == TranslationRow::Kind::Hint) {
                before = {row.text(from)};
                after = {row.text(to)};
            } else if (row.kind == TranslationRow::Kind::List && row.property.endsWith(QLatin1String("Hints"))) {
                before = row.list(from);
                after = row.list(to);
            }
            // Items are paired only up to the shorter of the two lists.
            for (qsizetype i = 0; i < before.size() && i < after.size(); ++i) {
                const QString reworded = splitHint(after[i]).statusTip;
                // The first match across all tables and rows wins. An empty new wording is skipped
                // so the panel is not blanked. setHint goes through showMessage, so showHintOf
                // stores the new text.
                if (splitHint(before[i]).statusTip == shown && !reworded.isEmpty()) {
                    setHint(reworded);
                    return;
                }
            }
        }
    }
}

bool StatusBar::readsKeyLocks() const
{
    return m_keyLocks && m_keyLocks->isConnected();
}

KeyLocks StatusBar::keyLocks() const
{
    return m_keyLocks ? m_keyLocks->read() : KeyLocks{};
}

bool StatusBar::applyTranslation(const QString &property, const QVariant &value)
{
    static const QRegularExpression panelTextRow(QStringLiteral("^Panels\\[(\\d+)\\]\\.Text$"));
    const QRegularExpressionMatch match = panelTextRow.match(property);
    return match.hasMatch() && setPanelText(match.captured(1).toInt(), value.toString());
}

void StatusBar::updatePanel(int panel)
{
    // Grown by one pixel on each side so the repaint includes the frame drawn by drawFrame.
    update(panelRect(panel).adjusted(-1, -1, 1, 1));
}

StatusBar::PanelDrawing StatusBar::drawing(int panel, const KeyLocks &locks) const
{
    PanelDrawing result;
    // The window-text colour is the default. The change panel uses ChangeTextColor, and a
    // highlight overrides both with HighlightColor.
    result.color = palette().color(QPalette::WindowText);
    switch (panel) {
    case ChangePanel:
        result.text = panelText(ChangePanel);
        result.highlighted = m_unsaved;
        result.color = QColor::fromRgb(ChangeTextColor);
        break;
    case NumLockPanel:
        result.text = m_texts[NumLockPanel];
        result.highlighted = locks.numLock;
        break;
    case CapsLockPanel:
        result.text = m_texts[CapsLockPanel];
        result.highlighted = locks.capsLock;
        break;
    default:
        break;
    }
    if (result.highlighted)
        result.color = QColor::fromRgb(HighlightColor);
    return result;
}

void StatusBar::drawPanel(QPainter &painter, int panel, const KeyLocks &locks) const
{
    const QRect rect = panelRect(panel);
    painter.save();
    painter.setClipRect(rect);
    // With the inner rect from y 3 to 20, a 13-pixel face gives top = max(3, min(6, 21 - 13)) = 6,
    // a 17-pixel face gives 4, and a 20-pixel face stops at the rect's top, 3.
    const QFontMetrics metrics = fontMetrics();
    // A face taller than the bar was drawn for moves up rather than lose its descenders.
    const int top = std::max(rect.top(), std::min(textTop, rect.bottom() + 1 - metrics.height()));

    if (!isDrawnPanel(panel)) {
        const QRect textRect(rect.left() + textMargin, top, rect.width() - 2 * textMargin, metrics.height());
        const Qt::Alignment alignment = panel == HintPanel ? Qt::AlignLeft : Qt::AlignHCenter;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textRect, int(alignment | Qt::AlignTop),
                         metrics.elidedText(m_texts[size_t(panel)], Qt::ElideRight, textRect.width()));
        // Restoring before the early return keeps this panel's clip from limiting the panels drawn
        // after it.
        painter.restore();
        return;
    }

    const PanelDrawing look = drawing(panel, locks);
    // A highlighted panel gets light grey across its whole inner rect, not just behind the text.
    if (look.highlighted)
        painter.fillRect(rect, QColor::fromRgb(PanelColor));
    if (panel == EmblemPanel) {
        // The picture follows m_unsaved and is fetched for the widget's device pixel ratio.
        const QPixmap emblem = Art::picture(m_unsaved ? QStringLiteral("EMBLEM_UNSAVED") : QStringLiteral("EMBLEM_SAVED"),
                                            {}, devicePixelRatioF());
        painter.drawPixmap(rect.topLeft() + emblemOffset, emblem);
    }
    if (!look.text.isEmpty()) {
        // Centred on the panel whatever its alignment, on a light-grey band as wide as the text.
        const int width = metrics.horizontalAdvance(look.text);
        // This is the panel's horizontal middle. For panel 2, (211 + 211 + 266) / 2 = 344, so a
        // 100-pixel text starts at 294. A text wider than the panel is cut by the clip rect.
        const int centre = (rect.left() + rect.left() + rect.width()) / 2;
        const QRect band(centre - width / 2, top, width, metrics.height());
        painter.fillRect(band, QColor::fromRgb(PanelColor));
        painter.setPen(look.color);
        painter.drawText(band, int(Qt::AlignLeft | Qt::AlignTop), look.text);
    }
    painter.restore();
}

void StatusBar::drawFrame(QPainter &painter, int panel) const
{
    // The frame lies one pixel outside the inner rect. The top and left edges are dark and the
    // bottom and right edges light, which looks sunken.
    const QRect frame = panelRect(panel).adjusted(-1, -1, 1, 1);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
}

void StatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The lock keys are read once per paint, so NUM and CAPS come from the same reading.
    const KeyLocks locks = keyLocks();
    for (int panel = 0; panel < PanelCount; ++panel) {
        drawFrame(painter, panel);
        drawPanel(painter, panel, locks);
    }
    // The grip is drawn last, at the bar's right edge whatever its width, over anything beneath
    // it.
    painter.drawPixmap(gripRect().topLeft(), Art::picture(QStringLiteral("GRIP"), {}, devicePixelRatioF()));
}

QRect StatusBar::gripRect() const
{
    // On the 22-pixel bar this is a 16 by 16 square from y 6.
    return QRect(width() - gripSize, gripTop, gripSize, height() - gripTop);
}

bool StatusBar::gripResizes() const
{
    const QWidget *top = window();
    // Equal minimum and maximum sizes mean a fixed-size window.
    return top->minimumSize() != top->maximumSize()
           && !(top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

void StatusBar::mousePressEvent(QMouseEvent *event)
{
    QWindow *handle = window()->windowHandle();
    // The native handle is null until the window has been created. When the platform refuses a
    // system resize, the press goes to QStatusBar as usual.
    if (event->button() == Qt::LeftButton && gripRect().contains(event->position().toPoint()) && gripResizes()
        && handle && handle->startSystemResize(Qt::RightEdge | Qt::BottomEdge)) {
        event->accept();
        return;
    }
    QStatusBar::mousePressEvent(event);
}

void StatusBar::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking, set in the constructor, delivers moves without a pressed button, so the
    // cursor changes on hover.
    if (gripRect().contains(event->position().toPoint()) && gripResizes())
        setCursor(Qt::SizeFDiagCursor);
    else
        unsetCursor();
    QStatusBar::mouseMoveEvent(event);
}
