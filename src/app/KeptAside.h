#pragma once

#include "app/uSettings.h"

#include <QString>

// Files that the program will not use but must not destroy (a damaged settings file, the plain
// files of a run that cannot be trusted) are kept aside under names of their own. What is kept
// in the program folder is always sealed: plain catalogue data never lies there for anyone to
// read.
namespace keptaside {

// A name in folder that no file has yet: name itself, otherwise name-2, name-3 and so on.
QString freeName(const QString &folder, const QString &name);

// Seals plain into target (a free name) with passPhrase, or under key when the catalogue it
// belongs to has a password, and removes plain. Returns false when it cannot, leaving plain as
// it was and no target.
bool keepSealed(const QString &plain, const QString &target, const QString &passPhrase, const uSettings::PasswordKey &key = nullptr);

} // namespace keptaside
