#pragma once

#include "UserNotifier.h"

class QWidget;

// Shows each notice in a modal message box with an OK button.
class MessageBoxNotifier : public UserNotifier
{
public:
    explicit MessageBoxNotifier(QWidget *owner = nullptr)
        : m_owner(owner)
    {
    }

    void notify(Icon icon, const QString &caption, const QString &text) override;

    // Message texts separate their lines with carriage returns; a box shows each on its own line.
    static QString displayText(const QString &text);

private:
    QWidget *m_owner;
};
