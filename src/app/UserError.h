#pragma once

#include <QString>

#include <stdexcept>

// An error whose text is meant for the user: it names what failed and why, in full sentences.
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};
