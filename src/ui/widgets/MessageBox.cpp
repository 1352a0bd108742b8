/*
 * Turns Execute's arguments into a MessageRequest and passes it to the prompter set by
 * setPrompter, or else to the owned MessageDialogPrompter, then returns the button pressed. The
 * four titles sit in messageButtonOrder slots, which the translator fills through
 * applyTranslation.
 */
#include "ui/widgets/MessageBox.h"

#include "ui/widgets/MessageDialogPrompter.h"

#include <QWidget>

MessageBox::MessageBox(QWidget *owner)
    : QObject(owner)
    , m_dialog(std::make_unique<MessageDialogPrompter>(owner))
    , m_titles(int(messageButtonOrder.size()))
{
    // The translator finds this object by the name LMDmsg rather than by its class name.
    setObjectName(QStringLiteral("LMDmsg"));
}

MessageBox::~MessageBox() = default;

MessageRequest MessageBox::request(const QString &caption, const QString &text, DialogType dialogType,
                               MessageButtons buttons, int defaultButton, int soundIndex) const
{
    MessageRequest request;
    request.caption = caption;
    request.text = text;
    request.type = dialogType;
    // The offered buttons follow messageButtonOrder. For example, Yes|Cancel gives Yes and Cancel,
    // with titles from slots 0 and 3, and a defaultIndex of 1 picks Cancel.
    for (const MessageButton button : messageButtonOrder) {
        if (buttons.testFlag(button)) {
            request.buttons.append(button);
            request.titles.append(buttonTitle(button));
        }
    }
    request.defaultIndex = defaultButton;
    request.soundIndex = soundIndex;
    return request;
}

MessageButton MessageBox::Execute(const QString &caption, const QString &text, DialogType dialogType,
                              MessageButtons buttons, int defaultButton, int soundIndex)
{
    MessagePrompter *prompter = m_prompter ? m_prompter : m_dialog.get();
    return prompter->prompt(request(caption, text, dialogType, buttons, defaultButton, soundIndex));
}

void MessageBox::setButtonTitles(const QStringList &titles)
{
    // Extra titles are dropped, and a short list leaves the later slots unchanged.
    for (int i = 0; i < m_titles.size() && i < titles.size(); ++i)
        m_titles[i] = titles.at(i);
}

QString MessageBox::buttonTitle(MessageButton button) const
{
    for (size_t i = 0; i < messageButtonOrder.size(); ++i) {
        if (messageButtonOrder[i] == button)
            return m_titles.value(int(i));
    }
    return {};
}

void MessageBox::setPrompter(MessagePrompter *prompter)
{
    m_prompter = prompter;
}

bool MessageBox::applyTranslation(const QString &property, const QVariant &value)
{
    if (property != QLatin1String("ButtonTitles"))
        return false;
    setButtonTitles(value.toStringList());
    return true;
}
