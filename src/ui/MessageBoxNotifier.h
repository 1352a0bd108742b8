#pragma once

#include "app/UserNotifier.h"

class MessagePrompter;
class QWidget;

// Shows each notice in the program's modal message box with an OK button. A run that has been
// asked to terminate shows no more boxes, since nobody may be there to answer them: its notices
// go to the standard error output instead.
class MessageBoxNotifier : public UserNotifier
{
public:
    explicit MessageBoxNotifier(QWidget *owner = nullptr)
        : m_owner(owner)
    {
    }

    void notify(Icon icon, const QString &caption, const QString &text) override;

    void setShowsBoxes(bool shows) { m_showsBoxes = shows; }
    // Where the boxes go; not owned. nullptr (the default) is the modal dialog; tests answer
    // from a script.
    void setPrompter(MessagePrompter *prompter) { m_prompter = prompter; }

private:
    QWidget *m_owner;
    MessagePrompter *m_prompter = nullptr;
    bool m_showsBoxes = true;
};
