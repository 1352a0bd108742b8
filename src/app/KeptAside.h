#pragma once

#include <QString>

// Files that the program will not use but must not destroy (a damaged settings file, the plain
// files of a run that cannot be trusted) are kept aside under names of their own.
namespace keptaside {

// A name in folder that no file has yet: name itself, otherwise name-2, name-3 and so on.
QString freeName(const QString &folder, const QString &name);

} // namespace keptaside
