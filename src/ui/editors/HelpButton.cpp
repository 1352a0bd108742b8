/*
 * Sets up a flat, fixed-size tool button with the INFO glyph and the help cursor that never takes
 * keyboard focus.
 */
#include "ui/editors/HelpButton.h"

#include "ui/art/Art.h"

HelpButton::HelpButton(const QString &objectName, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(objectName);
    setFixedSize(FixedSize);
    setAutoRaise(true);
    setIcon(Art::icon(QStringLiteral("INFO")));
    setIconSize(QSize(Art::GlyphSize, Art::GlyphSize));
    setCursor(Qt::WhatsThisCursor);
    setFocusPolicy(Qt::NoFocus);
}
