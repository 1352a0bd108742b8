#pragma once

#include "app/uSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// The one way a sealed catalogue file in the program folder is replaced. forgen.dll and
// series.dll are one unit: after any failure, a kill or a power cut, both are the old pair or
// both the new one. The pair as it was is kept among the backups (CatalogueBackups.h) first, so
// no replacement loses a catalogue.
//
// 1. The present pair is set aside as a pending backup (second names, no copy).
// 2. Every new file is written beside its target as <name>.replacing and made to last.
// 3. The journal (catalogue.replacing) names the pending backup; from here on the replacement
//    goes forward, also after a kill.
// 4. Each new file takes its target's place in one step (rename).
// 5. The pending backup becomes a backup (the oldest beyond ten go); the journal goes.
//
// A failure before step 3 removes what was written and leaves the pair as it was.
namespace cataloguereplacement {

struct NewFile
{
    NewFile(uSettings::PairId id = uSettings::PairId::Series, QString source = {}, bool sealed = false)
        : id(id)
        , source(std::move(source))
        , sealed(sealed)
    {
    }
    // A sealed source to seal again under key (null: the seal every installation opens).
    static NewFile resealed(uSettings::PairId id, QString source, uSettings::PasswordKey key)
    {
        NewFile file(id, std::move(source), true);
        file.reseal = true;
        file.resealKey = std::move(key);
        return file;
    }

    uSettings::PairId id = uSettings::PairId::Series; // Forgen or Series
    QString source;
    // The source holds sealed bytes already (a backup): it is copied, not sealed again.
    bool sealed = false;
    // A sealed source sealed again under resealKey (null: the seal every installation opens)
    // instead of copied: how a password is set, changed or removed.
    bool reseal = false;
    uSettings::PasswordKey resealKey;
};

// Whether the replacement may go on when the pair as it was cannot be kept (backups cannot be
// made): an operation that the user may drop (an import, a restore) stops; sealing the changes of
// a run goes on, since they are the newer data.
enum class Backup { Required, BestEffort };

struct Hooks
{
    // Runs once every new file is written, before the journal; tests stop the process here.
    std::function<void()> beforeJournal;
    // Runs once the journal is written (0) and after each file has taken its place (count so
    // far); tests stop the process here.
    std::function<void(int)> afterReplacing;
};

// Replaces the named files of the pair. A plain source is sealed with the seal the pair has now
// (its password's key, asked for when not known). Returns the name of the backup that keeps the pair as
// it was (empty when there was no sealed catalogue yet). Throws UserError, the pair unchanged,
// when a new file cannot be written; a backup that cannot be kept after the pair was replaced is
// no failure of the replacement and is only logged.
QString replace(const uSettings::ProgramPaths &paths, const QList<NewFile> &files, const QDateTime &when,
                Backup backup = Backup::Required, const Hooks &hooks = {});

// Completes what an interrupted replacement left: with its journal, the new files that have not
// yet taken their place do so and the pending backup is kept; without one, new files and pending
// backups are removed. Call it before anything reads the sealed pair. Returns true when it
// completed a replacement.
bool recoverUnfinished(const uSettings::ProgramPaths &paths);

// Seals the plain files of the work folder back into the program folder: the settings file
// alone, then the catalogue files that the run changed (uSettings::databaseUnchanged) as one
// replacement.
// A plain file that is missing leaves its sealed file as it was. Returns the name of the backup
// kept (empty when the catalogue was unchanged). Throws UserError (SealError for a file that
// cannot be sealed), the pair then as it was.
QString sealWorkFiles(const uSettings::ProgramPaths &paths, const QDateTime &when);

// The journal's path; a replacement is unfinished while it exists.
QString journalPath(const uSettings::ProgramPaths &paths);

} // namespace cataloguereplacement
