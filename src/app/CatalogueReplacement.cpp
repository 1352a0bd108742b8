/*
 * Replaces the sealed series and forgen files so that a crash at any point leaves either the old
 * catalogue or one that the next start can finish. replace writes each new file beside its target
 * under a ".replacing" name and sets the old pair aside as a pending backup. It then writes a
 * journal naming that folder, renames the new files into place, keeps the backup and removes the
 * journal. recoverUnfinished reads that journal at start: with it, it finishes the renames and
 * keeps the backup; without it, it discards leftover new files and pending folders. sealWorkFiles
 * feeds replace with the working databases the run changed.
 */
#include "app/CatalogueReplacement.h"

#include "app/CatalogueBackups.h"
#include "app/CatalogueKeys.h"
#include "app/DurableFile.h"
#include "app/UserError.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cataloguereplacement {

namespace {

const QString JournalName = QStringLiteral("catalogue.replacing");
const QString NewSuffix = QStringLiteral(".replacing");
const QByteArray PendingKey = "pending\t";

const uSettings::PairId Pair[] = {uSettings::PairId::Forgen, uSettings::PairId::Series};

QString newFileOf(const QString &sealed)
{
    // For example, "series.dll" gives "series.dll.replacing" in the same folder, so the later
    // rename stays within one filesystem.
    return sealed + NewSuffix;
}

// Puts a written new file in its target's place; false when the system refuses.
bool putInPlace(const QString &sealed)
{
    // errno is left from the failing rename, and the callers read it for the reason.
    return std::rename(QFile::encodeName(newFileOf(sealed)).constData(), QFile::encodeName(sealed).constData()) == 0;
}

void keepLogged(const uSettings::ProgramPaths &paths, const QString &pending, const QDateTime &when, QString *name = nullptr)
{
    // No pending folder (no earlier catalogue, or a backup that could not be set aside) means
    // there is nothing to keep.
    if (pending.isEmpty() || !QFileInfo(pending).isDir())
        return;
    try {
        const QString kept = backups::keep(paths, pending, when);
        if (name)
            *name = kept;
    } catch (const UserError &error) {
        // Keeping is best effort here: the files are already replaced, so the replacement is not
        // reported as failed.
        qWarning("No backup of the previous catalogue: %s", qPrintable(error.message()));
    }
}

// The pending backup a journal names, as a path; empty when it names none.
QString pendingOf(const uSettings::ProgramPaths &paths, const QByteArray &journal)
{
    for (const QByteArray &line : journal.split('\n')) {
        if (!line.startsWith(PendingKey))
            continue;
        const QString name = QString::fromUtf8(line.mid(PendingKey.size()));
        // Only a folder directly under backups: the journal is data, not a path to follow.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
            return {};
        return QDir(backups::folder(paths)).filePath(name);
    }
    return {};
}

} // namespace

QString journalPath(const uSettings::ProgramPaths &paths)
{
    return QDir(paths.ProgramPath).filePath(JournalName);
}

QString replace(const uSettings::ProgramPaths &paths, const QList<NewFile> &files, const QDateTime &when, Backup backup,
                const Hooks &hooks)
{
    // With nothing to replace, no backup is made, and the empty text means none was kept.
    if (files.isEmpty())
        return {};
    // Known (or asked for) before anything is set aside.
    const bool anyPlain = std::any_of(files.begin(), files.end(), [](const NewFile &file) { return !file.sealed; });
    // Asked before setAside, so a refused password throws with nothing set aside or written; only
    // plain files need sealing, and so only they need the key.
    const uSettings::PasswordKey seal = anyPlain ? cataloguekeys::currentSeal(paths) : nullptr;
    QString pending;
    try {
        pending = backups::setAside(paths);
    } catch (const UserError &error) {
        // With BestEffort the replacement goes on without a backup, and pending stays empty.
        if (backup == Backup::Required)
            throw;
        qWarning("No backup of the previous catalogue: %s", qPrintable(error.message()));
    }
    QStringList written;
    // Undoes everything done before the journal: the new files written so far and the pending
    // backup.
    const auto discard = [&] {
        for (const QString &newFile : std::as_const(written))
            QFile::remove(newFile);
        if (!pending.isEmpty())
            QDir(pending).removeRecursively();
    };
    try {
        for (const NewFile &file : files) {
            Q_ASSERT(file.id != uSettings::PairId::Settings);
            const uSettings::SealedPair target = uSettings::pair(paths, file.id);
            const QString newFile = newFileOf(target.sealed);
            // Recorded before writing, so a file left half written by a throw is removed too.
            written << newFile;
            if (file.reseal)
                uSettings::resealFile(file.source, newFile, target.passPhrase, file.resealKey);
            else if (file.sealed)
                durable::copyFile(file.source, newFile);
            else
                uSettings::sealFile(file.source, newFile, target.passPhrase, seal);
        }
        if (hooks.beforeJournal)
            hooks.beforeJournal();
        // The journal is written only after every new file is complete. Its one line is
        // "pending\t" followed by the pending folder's name, which is empty when none was set
        // aside.
        durable::writeFile(journalPath(paths), PendingKey + QFileInfo(pending).fileName().toUtf8() + '\n');
    } catch (...) {
        discard();
        throw;
    }

    // From here on the replacement goes forward. Should the first file refuse its place, nothing
    // has changed yet and all is undone; should a later one, the journal stays and the next start
    // (or operation) completes the replacement.
    int replaced = 0;
    if (hooks.afterReplacing)
        hooks.afterReplacing(replaced);
    for (const NewFile &file : files) {
        const QString sealed = uSettings::pair(paths, file.id).sealed;
        if (!putInPlace(sealed)) {
            const ProgramText reason = ProgramText::verbatim(QString::fromLocal8Bit(std::strerror(errno)));
            // Before any rename the old catalogue is whole, so everything is undone, the journal
            // included; after one rename, the journal stays for recoverUnfinished.
            if (replaced == 0) {
                discard();
                QFile::remove(journalPath(paths));
            }
            throw UserError(durable::cannotWrite(sealed, reason));
        }
        if (hooks.afterReplacing)
            hooks.afterReplacing(++replaced);
    }
    // The renames are made durable before the backup is kept and the journal removed.
    platform::syncFolder(paths.ProgramPath);
    QString kept;
    keepLogged(paths, pending, when, &kept);
    // The journal is removed only after the backup is kept, so a crash before this point still
    // keeps the backup at the next start.
    QFile::remove(journalPath(paths));
    platform::syncFolder(paths.ProgramPath);
    return kept;
}

QString sealWorkFiles(const uSettings::ProgramPaths &paths, const QDateTime &when)
{
    const uSettings::SealedPair settings = uSettings::pair(paths, uSettings::PairId::Settings);
    // The settings pair is sealed directly, outside replace, and gets no backup.
    if (QFileInfo(settings.plain).isFile())
        uSettings::CryptFile(settings.plain, settings.sealed, settings.passPhrase, true);
    // A database that the run never wrote is neither compared nor sealed again: its header tells.
    QList<NewFile> changed;
    for (const uSettings::PairId id : Pair) {
        const uSettings::SealedPair files = uSettings::pair(paths, id);
        // Only a plain file that exists and differs from its sealed one is handed to replace.
        if (QFileInfo(files.plain).isFile() && !uSettings::databaseUnchanged(files.sealed, files.plain, files.passPhrase))
            changed << NewFile{id, files.plain, false};
    }
    // Returns the kept backup's name, or empty when nothing changed or no backup was kept.
    return replace(paths, changed, when, Backup::BestEffort);
}

bool recoverUnfinished(const uSettings::ProgramPaths &paths)
{
    QFile journal(journalPath(paths));
    if (!journal.exists()) {
        // Without a journal, any replacement stopped before its renames began, so its new files
        // and pending backups are leftovers.
        for (const uSettings::PairId id : Pair)
            QFile::remove(newFileOf(uSettings::pair(paths, id).sealed));
        for (const QString &pending : backups::pendingFolders(paths))
            QDir(pending).removeRecursively();
        return false;
    }
    // At most 4096 bytes are read; an unreadable journal gives no pending name, and the renames
    // still finish.
    const QByteArray text = journal.open(QIODevice::ReadOnly) ? journal.read(4096) : QByteArray();
    journal.close();
    for (const uSettings::PairId id : Pair) {
        const QString sealed = uSettings::pair(paths, id).sealed;
        // Files already renamed have no new file left and are skipped, so this can run after any
        // number of completed renames.
        if (QFileInfo::exists(newFileOf(sealed)) && !putInPlace(sealed))
            throw UserError(durable::cannotWrite(sealed, ProgramText::verbatim(QString::fromLocal8Bit(std::strerror(errno)))));
    }
    platform::syncFolder(paths.ProgramPath);
    // The backup is named by the time of recovery, not by the time of the interrupted replacement.
    keepLogged(paths, pendingOf(paths, text), QDateTime::currentDateTime());
    QFile::remove(journalPath(paths));
    platform::syncFolder(paths.ProgramPath);
    return true;
}

} // namespace cataloguereplacement
