#pragma once

#include "app/UserNotifier.h"

class QWidget;

// Shows each notice in the program's modal message box with an OK button.
class MessageBoxNotifier : public UserNotifier
{
public:
    explicit MessageBoxNotifier(QWidget *owner = nullptr)
        : m_owner(owner)
    {
    }

    void notify(Icon icon, const QString &caption, const QString &text) override;

private:
    QWidget *m_owner;
};
