#pragma once

#include <QString>

namespace workfolder {

// Creates the folder (with any missing parent) and makes it private to its owner.
// Returns false when it cannot be created.
bool prepare(const QString &folder);

// Removes the folder with everything in it, never to a trash can. An entry that resists is left
// in place and so is the folder; the other entries are still removed. Returns true when the
// folder is gone.
bool removeTree(const QString &folder);

} // namespace workfolder
