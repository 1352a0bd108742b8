#pragma once

#include "app/PasswordSeal.h"
#include "app/ProgramText.h"

#include <functional>
#include <memory>
#include <optional>

namespace uSettings {
struct ProgramPaths;
}

// The keys of the protected catalogue files that this process has opened, and how it asks for a
// password it does not know yet. A catalogue file is sealed again with the seal it had: the key
// of its protected files, or without a password. A key is derived only from a password that
// opens the file's first chunk; the password itself is wiped at once, the keys when the process
// forgets them (the end of a run).
namespace cataloguekeys {

// A question for a password: what it is for, and whether the last one given was wrong.
struct PasswordRequest
{
    ProgramText question;
    bool again = false;
};
// Asks for a password: the window's dialog, a terminal, a file. Nothing when the user gave none
// (Cancel, an end of input): the operation that asked then stops with every file as it was.
using Prompt = std::function<std::optional<passwordseal::Password>(const PasswordRequest &request)>;
void setPrompt(Prompt prompt);

// The password was not given: the operation ends, nothing changed.
class PasswordNotGiven : public UserError
{
    using UserError::UserError;
};

// The key that opens a protected file: known already, or derived from a password asked with
// question (asked again while it is wrong). Throws PasswordNotGiven when the prompt gives none
// (or there is no prompt), SealError for a file whose header is unusable.
std::shared_ptr<const passwordseal::Key> keyFor(const QString &sealedFile, const ProgramText &question);
// The known key for a header; null when none is.
std::shared_ptr<const passwordseal::Key> knownKey(const passwordseal::Header &header);
void remember(std::shared_ptr<const passwordseal::Key> key);
// Wipes every key this process knows.
void forgetAll();

// The key the catalogue of a folder is sealed with now: the key of its protected files (asked
// for when not known), or null when it has no password (or no sealed files yet).
std::shared_ptr<const passwordseal::Key> currentSeal(const uSettings::ProgramPaths &paths);
// Whether the folder's sealed catalogue is protected by a password.
bool isProtected(const uSettings::ProgramPaths &paths);
// Makes sure every protected file of the folder's pair can be opened: asks the password first.
void unlock(const uSettings::ProgramPaths &paths);

// The key a password gives for a protected file, when it opens it; null when the password is
// wrong. Nothing is remembered.
std::shared_ptr<const passwordseal::Key> tryPassword(const QString &sealedFile, const passwordseal::Password &password);

} // namespace cataloguekeys
