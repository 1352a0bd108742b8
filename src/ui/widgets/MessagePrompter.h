#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The icon of a message box.
enum class DialogType {
    Warning,
    Error,
    Information,
    Confirmation, // a question
    Custom,       // no icon
};

enum class MessageButton {
    None = 0, // the box was closed without a button
    Yes = 0x1,
    No = 0x2,
    Ok = 0x4,
    Cancel = 0x8,
};
Q_DECLARE_FLAGS(MessageButtons, MessageButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MessageButtons)

// A box offers its buttons in this order whatever order the caller names them in, and a
// default button is given by its position among the offered ones.
inline constexpr std::array<MessageButton, 4> messageButtonOrder{MessageButton::Yes, MessageButton::No,
                                                                MessageButton::Ok, MessageButton::Cancel};

// One question or notice, as the user is to see and hear it.
struct MessageRequest
{
    QString caption;
    QString text;                 // carriage returns start new lines
    DialogType type = DialogType::Information;
    QList<MessageButton> buttons; // offered, in messageButtonOrder
    QStringList titles;           // the title of each offered button; empty for the toolkit's own
    int defaultIndex = -1;        // position in buttons; outside it: no default button
    int soundIndex = -1;          // sound of the message sounds; outside 0..2: silence

    // The button at defaultIndex, or None.
    MessageButton defaultButton() const
    {
        return defaultIndex >= 0 && defaultIndex < buttons.size() ? buttons.at(defaultIndex) : MessageButton::None;
    }
};

// Puts a request before the user and returns the button pressed. The window uses a modal
// dialog (MessageDialogPrompter); tests answer from a script (ScriptedPrompter).
class MessagePrompter
{
public:
    virtual ~MessagePrompter() = default;
    virtual MessageButton prompt(const MessageRequest &request) = 0;
};
