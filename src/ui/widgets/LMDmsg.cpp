/*
 * Builds a MessageRequest from a caption, text, type, button flags, default position and sound,
 * and hands it to a prompter: the one set by setPrompter, or else an owned modal dialog over the
 * owner. Button titles are kept in messageButtonOrder slots, and the translator's ButtonTitles
 * list replaces them.
 */
#include "LMDmsg.h"

#include "MessageDialogPrompter.h"

#include <QWidget>

LMDmsg::LMDmsg(QWidget *owner)
    : QObject(owner)
    , m_dialog(std::make_unique<MessageDialogPrompter>(owner))
    , m_titles(int(messageButtonOrder.size()))
{
    setObjectName(QStringLiteral("LMDmsg"));
}

LMDmsg::~LMDmsg() = default;

MessageRequest LMDmsg::request(const QString &caption, const QString &text, DialogType dialogType,
                               MessageButtons buttons, int defaultButton, int soundIndex) const
{
    MessageRequest request;
    request.caption = caption;
    request.text = text;
    request.type = dialogType;
    // Walking the fixed order rather than the flags sets the order of the offered buttons. For
    // example, Yes|Cancel gives buttons Yes and Cancel, with titles from slots 0 and 3, and a
    // defaultButton of 1 then means Cancel.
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

MessageButton LMDmsg::Execute(const QString &caption, const QString &text, DialogType dialogType,
                              MessageButtons buttons, int defaultButton, int soundIndex)
{
    MessagePrompter *prompter = m_prompter ? m_prompter : m_dialog.get();
    return prompter->prompt(request(caption, text, dialogType, buttons, defaultButton, soundIndex));
}

void LMDmsg::setButtonTitles(const QStringList &titles)
{
    for (int i = 0; i < m_titles.size() && i < titles.size(); ++i)
        m_titles[i] = titles.at(i);
}

QString LMDmsg::buttonTitle(MessageButton button) const
{
    for (size_t i = 0; i < messageButtonOrder.size(); ++i) {
        if (messageButtonOrder[i] == button)
            return m_titles.value(int(i));
    }
    return {};
}

void LMDmsg::setPrompter(MessagePrompter *prompter)
{
    m_prompter = prompter;
}

bool LMDmsg::applyTranslation(const QString &property, const QVariant &value)
{
    if (property != QLatin1String("ButtonTitles"))
        return false;
    setButtonTitles(value.toStringList());
    return true;
}
