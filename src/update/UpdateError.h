#pragma once

#include "app/UserError.h"

namespace update {

// A step of an update that cannot go on; the message says why.
class UpdateError : public UserError
{
    using UserError::UserError;
};

} // namespace update
