#pragma once

#include "app/ProgramText.h"

#include <QString>

#include <stdexcept>

// An error whose text is meant for the user: it names what failed and why, in full sentences.
// The program's own errors carry a text of its message tables, shown in the reader's language;
// message() gives it in English, for the command line and logs.
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_text(ProgramText::verbatim(message))
    {
    }
    explicit UserError(const ProgramText &text)
        : std::runtime_error(text.in(ProgramText::English).toStdString())
        , m_text(text)
    {
    }

    const ProgramText &text() const { return m_text; }
    QString message() const { return m_text.in(ProgramText::English); }

private:
    ProgramText m_text;
};
