#pragma once

#include <QString>

// Shows a message that the user acknowledges with OK. The window layer supplies a message box;
// tests supply a recorder.
class UserNotifier
{
public:
    enum class Icon { Information, Warning, Error };

    virtual ~UserNotifier() = default;
    virtual void notify(Icon icon, const QString &caption, const QString &text) = 0;
};
