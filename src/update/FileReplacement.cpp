/*
 * Replaces the program's files with staged ones in two guarded phases and keeps a journal in the
 * program folder, so that an interrupted run can be completed at a later start.
 * replaceProgramFiles verifies the staging folder and builds a Journal of writes and deletions. It
 * then prepares .update-new copies and .update-old second names and writes the journal, and only
 * after that moves files into place. A failure before the journal is written removes only the
 * prepared files; after it, rollBack restores the kept ones. recoverUnfinishedUpdate reads the
 * same journal, so the text toText writes must stay what read parses.
 */
#include "update/FileReplacement.h"

#include "update/ProgramFiles.h"
#include "update/UpdateDownload.h"
#include "update/UpdateError.h"
#include "update/UpdateLog.h"

#include "app/DurableFile.h"
#include "app/WorkFolder.h"
#include "platform/HardLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace update {

namespace {

// Journal lines: "state <replacing|done>", then "write <had 0|1> <name>" and "delete <name>".
struct JournalEntry
{
    enum class Kind { Write, Delete };
    Kind kind;
    // Records whether the target existed before the update, which decides whether rollBack
    // restores the kept file or removes the target; Delete entries always carry true, both when
    // built and when read.
    bool hadOld = false;
    QString name;
};

struct Journal
{
    // Set only after every entry has taken its place and the folder is synced; recovery treats a
    // done journal as finished and only cleans up.
    bool done = false;
    QList<JournalEntry> entries;

    // A Write of an existing "quindrelo" gives the line "write 1 quindrelo"; a journal with one
    // delete reads "state replacing\ndelete quindrelo-cli\n".
    QByteArray toText() const
    {
        QByteArray text = done ? "state done\n" : "state replacing\n";
        for (const JournalEntry &entry : entries) {
            if (entry.kind == JournalEntry::Kind::Write)
                text += QByteArray("write ") + (entry.hadOld ? "1 " : "0 ") + entry.name.toUtf8() + '\n';
            else
                text += "delete " + entry.name.toUtf8() + '\n';
        }
        return text;
    }

    // Returns nothing when the file cannot be opened or any name is refused. Unknown lines, "state
    // replacing" and the empty piece after the last newline are skipped, so done stays false
    // unless "state done" appears.
    static std::optional<Journal> read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        Journal journal;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines) {
            // In "write 1 quindrelo" the flag sits at index 6 and the name starts at 8, so a write
            // line needs more than 8 bytes; a delete name starts at 7.
            if (line == "state done")
                journal.done = true;
            else if (line.startsWith("write ") && line.size() > 8)
                journal.entries.append({JournalEntry::Kind::Write, line.at(6) == '1', QString::fromUtf8(line.mid(8))});
            else if (line.startsWith("delete "))
                journal.entries.append({JournalEntry::Kind::Delete, true, QString::fromUtf8(line.mid(7))});
        }
        // A name the journal gives is treated with the same suspicion as the description's.
        for (const JournalEntry &entry : std::as_const(journal.entries)) {
            // A single refused name rejects the whole journal, which recovery then leaves
            // untouched.
            if (!refusedProgramFileName(entry.name).isEmpty())
                return std::nullopt;
        }
        return journal;
    }
};

// fsync on the folder itself makes its renames and removals last; a folder that cannot be opened
// is skipped without a report.
void syncFolder(const QString &folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// std::rename puts from in to's place in one step, replacing an existing target; failure is a
// false result, not an exception.
bool renameReplacing(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Missing files are no error here: QFile::remove just returns false.
void removeLeftovers(const QDir &program, const QString &name)
{
    QFile::remove(program.filePath(name + NewSuffix));
    QFile::remove(program.filePath(name + KeptSuffix));
}

// Puts every kept file back and removes the new ones; what cannot be restored is logged.
void rollBack(const QDir &program, const Journal &journal, const UpdateLog &log)
{
    for (const JournalEntry &entry : journal.entries) {
        const QString target = program.filePath(entry.name);
        const QString kept = target + KeptSuffix;
        // A file that existed comes back from its kept name; one the update created is simply
        // removed.
        if (entry.hadOld) {
            // A target not replaced yet is the kept file under a second name: rename then
            // succeeds without removing the kept name, which goes here.
            if (QFileInfo::exists(kept)) {
                if (renameReplacing(kept, target))
                    QFile::remove(kept);
                else
                    log.write(QStringLiteral("Could not restore %1").arg(entry.name));
            }
        } else {
            QFile::remove(target);
        }
        // Also covers entries that step 4 never reached, whose .update-new copy still lies beside
        // the target.
        QFile::remove(target + NewSuffix);
    }
    syncFolder(program.path());
}

// The journal goes after the leftovers, so a crash in between leaves a done journal, and the next
// start repeats this clean-up.
void finish(const QDir &program, const Journal &journal)
{
    for (const JournalEntry &entry : journal.entries)
        removeLeftovers(program, entry.name);
    QFile::remove(program.filePath(JournalFileName));
    syncFolder(program.path());
}

void writeJournal(const QDir &program, const Journal &journal)
{
    durable::writeFile(program.filePath(JournalFileName), journal.toText());
}

// Removing the target first keeps a leftover from an earlier attempt out of the copy; a failed
// permission change throws into the caller's step 1–2 handler.
void copyDurably(const QString &source, const QString &target, QFileDevice::Permissions permissions)
{
    QFile::remove(target);
    durable::copyFile(source, target);
    if (!QFile::setPermissions(target, permissions))
        throw UpdateError(ProgramText("PermissionsNotSet", {ProgramText::path(target)}));
}

} // namespace

void replaceProgramFiles(const QString &programFolder, const QString &stagingFolder, const QByteArray &publicKey,
                         const UpdateLog &log, const ReplacementHooks &hooks)
{
    const QDir program(programFolder);
    const QDir staged(QDir(stagingFolder).filePath(StagedFilesFolder));
    // Verification comes before any program file is looked at; the description supplies the
    // announced files, their executable flags, the deletions and the version.
    const UpdateDescription description = verifyStaging(stagingFolder, publicKey);

    // Writes come first in announced order, then deletions of existing names only. Step 4 follows
    // this order, so the hook's count matches it.
    Journal journal;
    for (const AnnouncedFile &file : description.programFiles())
        journal.entries.append({JournalEntry::Kind::Write, QFileInfo::exists(program.filePath(file.name)), file.name});
    for (const QString &name : description.deletions) {
        if (QFileInfo::exists(program.filePath(name)))
            journal.entries.append({JournalEntry::Kind::Delete, true, name});
    }

    // Steps 1 and 2: nothing the program uses is touched yet.
    try {
        for (const AnnouncedFile &file : description.programFiles()) {
            const QString target = program.filePath(file.name);
            // Clears copies left by an earlier failed attempt before the new one is made.
            removeLeftovers(program, file.name);
            if (!QDir().mkpath(QFileInfo(target).absolutePath()))
                throw UpdateError(ProgramText("FolderNotCreated", {ProgramText::verbatim(file.name)}));
            const QFileInfo old(target);
            // A folder or symbolic link at the target is refused rather than replaced.
            if (old.exists() && (!old.isFile() || old.isSymLink()))
                throw UpdateError(ProgramText("NotPlainFileLeftAlone", {ProgramText::verbatim(file.name)}));
            // An existing file keeps its own permissions. A new executable gets read and execute
            // for all plus write for the owner (0755), any other new file 0644.
            const QFileDevice::Permissions permissions =
                old.exists() ? old.permissions()
                             : (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                | QFileDevice::ReadOther
                                | (file.executable ? QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther
                                                   : QFileDevice::Permissions()));
            copyDurably(staged.filePath(file.name), target + NewSuffix, permissions);
        }
        for (const JournalEntry &entry : std::as_const(journal.entries)) {
            if (!entry.hadOld)
                continue;
            const QString target = program.filePath(entry.name);
            // The kept name is a second hard link to the old file; where linking fails, a full
            // copy takes its place.
            if (!platform::linkReplacing(target, target + KeptSuffix))
                durable::copyFile(target, target + KeptSuffix);
        }
        // The folder is synced before the journal, so that every name the journal makes count
        // already lasts.
        syncFolder(programFolder);
        writeJournal(program, journal);
    } catch (...) {
        // Taken inside the handler, while the exception is current; every entry's leftovers go,
        // including ones not yet made.
        const ProgramText reason = currentErrorText();
        for (const JournalEntry &entry : std::as_const(journal.entries))
            removeLeftovers(program, entry.name);
        log.write(QStringLiteral("Update not applied: %1").arg(reason.in(ProgramText::English)));
        throw UpdateError(reason);
    }

    // Steps 3 and 4: from here a failure rolls back.
    try {
        // The hook receives 1, 2, … as entries take their place, deletions included.
        int replaced = 0;
        for (const JournalEntry &entry : std::as_const(journal.entries)) {
            const QString target = program.filePath(entry.name);
            if (entry.kind == JournalEntry::Kind::Write) {
                // After this rename the kept name still holds the old content, which rollBack can
                // restore.
                if (!renameReplacing(target + NewSuffix, target))
                    throw UpdateError(ProgramText("NewFileNotPlaced", {ProgramText::verbatim(entry.name)}));
            } else if (!QFile::remove(target)) {
                throw UpdateError(ProgramText("FileNotRemoved", {ProgramText::verbatim(entry.name)}));
            }
            ++replaced;
            if (hooks.afterReplacing)
                hooks.afterReplacing(replaced);
        }
        syncFolder(programFolder);
        journal.done = true;
        writeJournal(program, journal);
    } catch (...) {
        const ProgramText reason = currentErrorText();
        // The journal is removed after the roll-back, so recovery does not repeat it; the thrown
        // text wraps the original reason.
        rollBack(program, journal, log);
        QFile::remove(program.filePath(JournalFileName));
        log.write(QStringLiteral("Update rolled back: %1").arg(reason.in(ProgramText::English)));
        throw UpdateError(ProgramText("UpdateRolledBack", {reason}));
    }
    // Runs only after the done journal is written; the staging folder goes last.
    finish(program, journal);
    workfolder::removeTree(stagingFolder);
    log.write(QStringLiteral("Updated to version %1").arg(description.version.toString()));
}

// Returns false when there is no journal, when it is unreadable or when it was done.
bool recoverUnfinishedUpdate(const QString &programFolder, const UpdateLog &log)
{
    const QDir program(programFolder);
    const QString path = program.filePath(JournalFileName);
    if (!QFileInfo::exists(path))
        return false;
    const std::optional<Journal> journal = Journal::read(path);
    if (!journal) {
        // The files stay as they are and the journal stays too, so the next start meets it again.
        log.write(QStringLiteral("Unreadable update journal left as it is"));
        return false;
    }
    if (journal->done) {
        finish(program, *journal);
        return false;
    }
    rollBack(program, *journal, log);
    QFile::remove(path);
    syncFolder(programFolder);
    log.write(QStringLiteral("An interrupted update was rolled back"));
    return true;
}

} // namespace update
