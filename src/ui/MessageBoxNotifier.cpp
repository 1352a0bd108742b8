#include "ui/MessageBoxNotifier.h"

#include "ui/widgets/MessageDialogPrompter.h"

void MessageBoxNotifier::notify(Icon icon, const QString &caption, const QString &text)
{
    MessageRequest request;
    request.caption = caption;
    request.text = text;
    request.type = icon == Icon::Error     ? DialogType::Error
                   : icon == Icon::Warning ? DialogType::Warning
                                           : DialogType::Information;
    request.buttons = {MessageButton::Ok};
    request.defaultIndex = 0;
    MessageDialogPrompter(m_owner).prompt(request);
}
