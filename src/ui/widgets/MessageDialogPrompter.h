#pragma once

#include "ui/widgets/MessagePrompter.h"
#include "ui/widgets/WavePlayer.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QMessageBox;

// Shows a request as a modal message box over the owner, with its sound.
class MessageDialogPrompter : public MessagePrompter
{
public:
    explicit MessageDialogPrompter(QWidget *owner = nullptr);

    MessageButton prompt(const MessageRequest &request) override;

    // The box that prompt() shows, not yet shown: for looking at it without a person to answer.
    static std::unique_ptr<QMessageBox> build(const MessageRequest &request, QWidget *owner = nullptr);

    // The width a dialog needs for `title` in its title bar, with the bar's icon and buttons.
    static int titleBarWidth(const QString &title, const QFont &font);

    // The answer that a button of a built box stands for (None for another or no button).
    static MessageButton answerOf(QMessageBox &box, QAbstractButton *button);

private:
    QPointer<QWidget> m_owner;
    WavePlayer m_sounds;
};
