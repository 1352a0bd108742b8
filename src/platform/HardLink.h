#pragma once

#include <QString>

namespace platform {

// Gives an existing file a second name, replacing whatever had that name, in one step: the
// second name shows either its old file or the new one, never nothing. Costs no copy. Returns
// false, changing nothing, when the filesystem has no hard links.
bool linkReplacing(const QString &existing, const QString &secondName);

} // namespace platform
