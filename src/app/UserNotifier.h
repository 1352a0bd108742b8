#pragma once

#include "app/ProgramText.h"

#include <QString>

// Shows a message that the user acknowledges with OK. The window layer supplies a message box;
// tests supply a recorder.
class UserNotifier
{
public:
    enum class Icon { Information, Warning, Error };

    virtual ~UserNotifier() = default;
    // A text already in the user's language.
    virtual void notify(Icon icon, const QString &caption, const QString &text) = 0;
    // A message of the program's tables, in the language the user reads.
    virtual void tell(Icon icon, const ProgramText &caption, const ProgramText &text)
    {
        notify(icon, caption.shown(), text.shown());
    }
};
