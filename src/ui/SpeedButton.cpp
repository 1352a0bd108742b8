/*
 * Paints the tool button itself. The style draws only the panel, with text, icon and menu
 * indicator removed. The glyph is then centred near the top, the caption wrapped below it, and,
 * when a menu is attached, a small down arrow is drawn level with the glyph. The constructor makes
 * the button flat, unfocusable and sized for a 16-pixel glyph.
 */
#include "ui/SpeedButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {

constexpr int GlyphTop = 6;
constexpr int GlyphSide = 16;
constexpr int ArrowSide = 7;

} // namespace

SpeedButton::SpeedButton(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(GlyphSide, GlyphSide));
}

QSize SpeedButton::sizeHint() const
{
    // A fixed 60×56 whatever the caption, so all buttons in a bar match.
    return {60, 56};
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    const QIcon glyph = option.icon;
    // Cleared so the style paints only the button's panel and state; the saved caption and glyph
    // are drawn below by hand.
    option.text.clear();
    option.icon = QIcon();
    option.features &= ~QStyleOptionToolButton::HasMenu; // the arrow is drawn beside the glyph
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    const bool enabled = isEnabled();
    const bool pressed = isDown() || isChecked();
    // A pressed or checked button draws its contents one pixel down and right.
    const QPoint shift = pressed ? QPoint(1, 1) : QPoint();
    // For a 60-wide button the glyph occupies x 22 to 37 and y 6 to 21 when not pressed.
    const QRect glyphRect(QPoint((width() - GlyphSide) / 2, GlyphTop) + shift, QSize(GlyphSide, GlyphSide));
    glyph.paint(&painter, glyphRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);

    // Unpressed in a 60×56 button, the caption area starts at y 24 and is 30 high, with 2 pixels
    // kept clear at each side.
    const QRect textRect = QRect(2, glyphRect.bottom() + 3, width() - 4, height() - glyphRect.bottom() - 5).translated(shift);
    painter.setPen(palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, caption);

    if (menu()) {
        QStyleOption arrow;
        arrow.initFrom(this);
        // Level with the glyph, so that a long caption ("Reihenfolge") has the whole width below.
        arrow.rect = QRect(width() - ArrowSide - 3, glyphRect.center().y() - ArrowSide / 2, ArrowSide, ArrowSide).translated(shift);
        painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
    }
}
