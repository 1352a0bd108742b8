/*
 * Holds, for this process, the derived keys of password-sealed catalogue files and the prompt used
 * to ask for a missing password. keyFor and currentSeal look a header up among the remembered
 * keys. If none fits, they fall back to askUntilRight, which loops on the prompt, checks each
 * password with tryPassword and remembers every key it derives. unlock does the same for the whole
 * pair at once. setPrompt must come before any call that may ask, or asking throws
 * PasswordNotGiven.
 */
#include "app/CatalogueKeys.h"

#include "app/uSettings.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>

namespace cataloguekeys {

namespace {

struct Ring
{
    // Compared by pointer in remember, so the same key object is stored once.
    QList<std::shared_ptr<const passwordseal::Key>> keys;
    Prompt prompt;
};

Ring &ring()
{
    // One ring per process, made on first use.
    static Ring instance;
    return instance;
}

const uSettings::PairId Catalogue[] = {uSettings::PairId::Series, uSettings::PairId::Forgen};

} // namespace

void setPrompt(Prompt prompt)
{
    ring().prompt = std::move(prompt);
}

std::shared_ptr<const passwordseal::Key> knownKey(const passwordseal::Header &header)
{
    for (const auto &key : std::as_const(ring().keys)) {
        // The first key whose fits accepts the header wins; the search is linear.
        if (key->fits(header))
            return key;
    }
    return nullptr;
}

void remember(std::shared_ptr<const passwordseal::Key> key)
{
    if (key && !ring().keys.contains(key))
        ring().keys << std::move(key);
}

void forgetAll()
{
    ring().keys.clear();
}

std::shared_ptr<const passwordseal::Key> tryPassword(const QString &sealedFile, const passwordseal::Password &password)
{
    const passwordseal::Header header = passwordseal::readHeader(sealedFile);
    auto key = passwordseal::Key::derive(password, header.cost, header.salt);
    // The key is returned only when it opens the first chunk; otherwise it is dropped and null is
    // returned.
    return passwordseal::opensFirstChunk(sealedFile, *key) ? key : nullptr;
}

namespace {

// Asks for the password of sealedFile until it opens the file (the prompt gives none: throws
// PasswordNotGiven), then lets also open the others with it, and wipes it. Returns the file's key.
std::shared_ptr<const passwordseal::Key> askUntilRight(const QString &sealedFile, const ProgramText &question,
                                                       const QStringList &others = {})
{
    // again is false only on the first pass, so the prompt and the refusal message can tell a
    // first question from a retry.
    for (bool again = false;; again = true) {
        std::optional<passwordseal::Password> password;
        if (ring().prompt)
            password = ring().prompt(PasswordRequest{question, again});
        if (!password)
            throw PasswordNotGiven(ProgramText(again ? "PasswordWrong" : "PasswordNeeded", {ProgramText::path(sealedFile)}));
        auto key = tryPassword(sealedFile, *password);
        // A wrong password asks again for this file, whereas for the other files below it is an
        // error.
        if (!key)
            continue;
        remember(key);
        // The pair shares one key; should a file have another salt, the same password opens it.
        for (const QString &other : others) {
            // A file whose key is already known is skipped.
            if (knownKey(passwordseal::readHeader(other)))
                continue;
            auto otherKey = tryPassword(other, *password);
            if (!otherKey)
                throw UserError(ProgramText("PasswordWrong", {ProgramText::path(other)}));
            remember(otherKey);
        }
        return key;
    }
}

} // namespace

std::shared_ptr<const passwordseal::Key> keyFor(const QString &sealedFile, const ProgramText &question)
{
    const passwordseal::Header header = passwordseal::readHeader(sealedFile);
    if (auto key = knownKey(header))
        return key;
    return askUntilRight(sealedFile, question);
}

std::shared_ptr<const passwordseal::Key> currentSeal(const uSettings::ProgramPaths &paths)
{
    for (const uSettings::PairId id : Catalogue) {
        const QString sealed = uSettings::pair(paths, id).sealed;
        // The first protected file in Catalogue order (series, then forgen) decides; a folder with
        // no protected file gives null.
        if (passwordseal::isPasswordSealedFile(sealed))
            return keyFor(sealed, ProgramText("PasswordQuestion"));
    }
    return nullptr;
}

bool isProtected(const uSettings::ProgramPaths &paths)
{
    for (const uSettings::PairId id : Catalogue) {
        if (passwordseal::isPasswordSealedFile(uSettings::pair(paths, id).sealed))
            return true;
    }
    return false;
}

void unlock(const uSettings::ProgramPaths &paths)
{
    QStringList locked;
    for (const uSettings::PairId id : Catalogue) {
        const QString sealed = uSettings::pair(paths, id).sealed;
        if (passwordseal::isPasswordSealedFile(sealed) && !knownKey(passwordseal::readHeader(sealed)))
            locked << sealed;
    }
    // Only the first locked file is asked about; the rest must open with the same password.
    if (!locked.isEmpty())
        askUntilRight(locked.first(), ProgramText("PasswordQuestion"), locked.mid(1));
}

} // namespace cataloguekeys
