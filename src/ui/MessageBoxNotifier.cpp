/*
 * Sends a notice either to a box or to standard error. With boxes turned off it writes one line of
 * caption, a colon and the text, then flushes. Otherwise it builds a one-button request and hands
 * it to the prompter, or to a dialog owned by m_owner.
 */
#include "ui/MessageBoxNotifier.h"

#include "lang/MessageText.h"
#include "ui/widgets/MessageDialogPrompter.h"

#include <cstdio>

void MessageBoxNotifier::notify(Icon icon, const QString &caption, const QString &text)
{
    if (!m_showsBoxes) {
        const QString line = caption + QStringLiteral(": ") + messageLines(text) + QLatin1Char('\n');
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        return;
    }
    MessageRequest request;
    request.caption = caption;
    request.text = text;
    // Any icon other than Error or Warning is shown as Information.
    request.type = icon == Icon::Error     ? DialogType::Error
                   : icon == Icon::Warning ? DialogType::Warning
                                           : DialogType::Information;
    request.buttons = {MessageButton::Ok};
    request.defaultIndex = 0;
    if (m_prompter)
        m_prompter->prompt(request);
    else
        MessageDialogPrompter(m_owner).prompt(request);
}
