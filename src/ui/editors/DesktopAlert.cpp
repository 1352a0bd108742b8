/*
 * Holds a window's notice settings, and each execute builds a DesktopAlertWindow from a copy of
 * them. The stack then places that notice over the owner's window, and the notice is started.
 */
#include "ui/editors/DesktopAlert.h"

#include "ui/editors/DesktopAlertStack.h"
#include "ui/editors/DesktopAlertWindow.h"
#include "ui/texts/FontFaces.h"

#include <QWidget>

namespace {

QFont noticeFont(int pixels, bool bold)
{
    QFont font;
    font.setFamilies(FontFaces::families(QStringLiteral("Segoe UI")));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

DesktopAlert::DesktopAlert(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
    , m_stack(new DesktopAlertStack(this))
    , m_font(noticeFont(12, false))
    , m_headerFont(noticeFont(13, true))
{
    setObjectName(QStringLiteral("JvDesktopAlert"));
}

DesktopAlertWindow *DesktopAlert::execute()
{
    // The owner is held through a QPointer, so once it is deleted nothing is shown and execute
    // returns null.
    if (!m_owner)
        return nullptr;
    // The notice is parented to the owner's top-level window and is deleted along with it.
    auto *notice = new DesktopAlertWindow({m_header, m_text, m_headerFont, m_font, m_size, m_displayTime}, m_owner->window());
    m_stack->place(notice, m_owner);
    notice->start();
    return notice;
}

DesktopAlertWindow *DesktopAlert::execute(const QSize &size, int displayTime, const QString &header, const QString &text)
{
    setSize(size);
    setDisplayTime(displayTime);
    setHeaderText(header);
    setMessageText(text);
    return execute();
}
