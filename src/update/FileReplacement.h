#pragma once

#include <QString>

#include <functional>

namespace update {

class UpdateLog;

// Puts the files of a verified staging folder in place of the program's, all or nothing.
//
// 1. Every new file is copied beside its target as <name>.update-new and made to last.
// 2. Every file to be replaced or deleted is kept as <name>.update-old (a second name, no copy).
// 3. The journal (.quindrelo-update.journal) lists the names; from here on a failure rolls back.
// 4. Each new file takes its target's place in one step (rename); deletions go.
// 5. The journal is marked done; the kept files and the staging folder are removed.
//
// A failure in steps 1 to 4 puts every kept file back and removes every new one, then throws
// UpdateError. A killed process leaves the journal: recoverUnfinishedUpdate, at the next start
// of the program or the updater, finishes the roll-back (or the clean-up of a finished update),
// so a start sees the old files or the new ones, never a mixture.
struct ReplacementHooks
{
    // Runs after each file has taken its place (count so far); tests fail or stop here.
    std::function<void(int)> afterReplacing;
};

void replaceProgramFiles(const QString &programFolder, const QString &stagingFolder, const QByteArray &publicKey,
                         const UpdateLog &log, const ReplacementHooks &hooks = {});

// Completes what an interrupted update left (see above). Returns true when it rolled files back.
// Call it while holding the program folder's lock.
bool recoverUnfinishedUpdate(const QString &programFolder, const UpdateLog &log);

} // namespace update
