#pragma once

#include "app/UserError.h"

#include <exception>

namespace update {

// A step of an update that cannot go on; the message says why.
class UpdateError : public UserError
{
    using UserError::UserError;
};

// The text of the exception being handled (call it inside a catch block), as a named text that
// each reader sees in their own language: a UserError's own, a standard exception's what().
inline ProgramText currentErrorText() noexcept
{
    try {
        throw;
    } catch (const UserError &error) {
        return error.text();
    } catch (const std::exception &error) {
        return ProgramText::verbatim(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        return {};
    }
}

} // namespace update
