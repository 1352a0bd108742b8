#include "app/LeftoverRecovery.h"

#include "app/CatalogueBackups.h"
#include "app/CatalogueKeys.h"
#include "app/CatalogueReplacement.h"
#include "app/KeptAside.h"
#include "app/UserNotifier.h"
#include "app/WorkFileCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace uSettings;

namespace {

ProgramText nameOf(const QString &path)
{
    return ProgramText::verbatim(QFileInfo(path).fileName());
}

// "'series.dll'": a file sealed in over an earlier one whose previous contents were not kept.
ProgramText quotedNameOf(const QString &path)
{
    return ProgramText::verbatim(QLatin1Char('\'') + QFileInfo(path).fileName() + QLatin1Char('\''));
}

bool isAccessDatabase(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && recognisePlain(file.read(100)) == PlainKind::AccessJet;
}

} // namespace

LeftoverRecovery::LeftoverRecovery(const ProgramPaths &paths, UserNotifier &notifier)
    : m_paths(paths)
    , m_notifier(notifier)
{
}

LeftoverRecovery::Result LeftoverRecovery::run()
{
    Result result;
    if (!QFileInfo(m_paths.WorkFolder).isDir())
        return result;
    for (const PairId id : {PairId::Settings, PairId::Forgen, PairId::Series}) {
        switch (recover(id)) {
        case Outcome::Unchanged:
        case Outcome::Sealed:
        case Outcome::NotSealed:
        case Outcome::ToSeal:
            result.kept << id;
            break;
        case Outcome::Stuck:
            result.mustEnd = true;
            break;
        case Outcome::None:
        case Outcome::KeptAside:
            break;
        }
    }
    sealCatalogue();
    tell(result.mustEnd);
    return result;
}

// The intact catalogue files that differ from their sealed ones go in as one replacement, so that
// the program folder never holds one file of the run and the other of before it.
void LeftoverRecovery::sealCatalogue()
{
    if (m_toSeal.isEmpty())
        return;
    QList<cataloguereplacement::NewFile> files;
    QList<bool> existed;
    for (const PairId id : std::as_const(m_toSeal)) {
        files << cataloguereplacement::NewFile{id, pair(m_paths, id).plain, false};
        existed << QFileInfo(pair(m_paths, id).sealed).isFile();
    }
    try {
        const QString backup = cataloguereplacement::replace(m_paths, files, QDateTime::currentDateTime(),
                                                             cataloguereplacement::Backup::BestEffort);
        for (qsizetype i = 0; i < m_toSeal.size(); ++i) {
            const ProgramText sealed = nameOf(pair(m_paths, m_toSeal[i]).sealed);
            if (!existed[i])
                m_sealed << ProgramText("LeftoverSealedNew", {sealed});
            else if (!backup.isEmpty())
                m_sealed << ProgramText("LeftoverSealedKeeping", {sealed, ProgramText::verbatim(backups::FolderName + QLatin1Char('/') + backup)});
            else
                m_sealed << quotedNameOf(pair(m_paths, m_toSeal[i]).sealed);
        }
    } catch (const UserError &error) {
        for (const PairId id : std::as_const(m_toSeal)) {
            const SealedPair files = pair(m_paths, id);
            m_problems << ProgramText("LeftoverNotSealed", {nameOf(files.plain), nameOf(files.sealed), error.text()});
        }
    }
}

LeftoverRecovery::Outcome LeftoverRecovery::recover(PairId id)
{
    const SealedPair files = pair(m_paths, id);
    const bool database = id != PairId::Settings;
    if (!QFileInfo(files.plain).isFile()) {
        // A journal without its database would be played into the database unsealed next.
        bool allKept = true;
        if (database) {
            for (const QString &side : workfilecheck::databaseSideFiles(files.plain))
                allKept = keepAside(side, files.passPhrase, ProgramText("ProblemDatabaseGone")) && allKept;
        }
        return allKept ? Outcome::None : Outcome::Stuck;
    }

    // The unsealed copy of an earlier installation's Access catalogue, left by a start that ended
    // while it asked whether to convert it: no run worked on it, and the start unseals it again.
    if (database && isAccessDatabase(files.plain) && sealsSameAs(files.sealed, files.plain, files.passPhrase))
        return QFile::remove(files.plain) ? Outcome::None : Outcome::Stuck;

    const ProgramText problem = database ? workfilecheck::databaseProblem(files.plain)
                                         : workfilecheck::settingsProblem(files.plain);
    if (!problem.isEmpty())
        return keepAside(files.plain, files.passPhrase, problem) ? Outcome::KeptAside : Outcome::Stuck;
    if (sealsSameAs(files.sealed, files.plain, files.passPhrase))
        return Outcome::Unchanged;
    if (database) {
        m_toSeal << id;
        return Outcome::ToSeal;
    }
    // The settings: a file of their own, not part of the catalogue's backups.
    const bool existed = QFileInfo(files.sealed).isFile();
    try {
        CryptFile(files.plain, files.sealed, files.passPhrase, true);
        m_sealed << (existed ? quotedNameOf(files.sealed) : ProgramText("LeftoverSealedNew", {nameOf(files.sealed)}));
        return Outcome::Sealed;
    } catch (const UserError &error) {
        m_problems << ProgramText("LeftoverNotSealed", {nameOf(files.plain), nameOf(files.sealed), error.text()});
        return Outcome::NotSealed;
    }
}

bool LeftoverRecovery::keepAside(const QString &plain, const QString &passPhrase, const ProgramText &problem)
{
    const QString kept = keptaside::freeName(m_paths.ProgramPath, QFileInfo(plain).fileName() + QStringLiteral(".damaged"));
    // A protected catalogue's data is kept under its password, never under the built-in seal.
    uSettings::PasswordKey key;
    if (passPhrase != SettingsPassPhrase) {
        try {
            key = cataloguekeys::currentSeal(m_paths);
        } catch (const UserError &) {
            return false;
        }
    }
    // Side files go first, under the names SQLite looks for beside the kept copy once unsealed:
    // a database kept without its journal would look whole when it is not.
    bool allKept = true;
    for (const QString &side : workfilecheck::databaseSideFiles(plain))
        allKept = keptaside::keepSealed(side, kept + side.mid(plain.size()), passPhrase, key) && allKept;
    allKept = allKept && keptaside::keepSealed(plain, kept, passPhrase, key);

    if (allKept) {
        m_problems << ProgramText("LeftoverDamagedKept", {nameOf(plain), problem, ProgramText::path(kept)});
    } else {
        m_problems << ProgramText("LeftoverDamagedStuck",
                                  {nameOf(plain), problem, ProgramText::path(m_paths.ProgramPath), ProgramText::path(m_paths.WorkFolder)});
    }
    return allKept;
}

void LeftoverRecovery::tell(bool ending) const
{
    if (m_sealed.isEmpty() && m_problems.isEmpty())
        return;
    QList<ProgramText> paragraphs;
    if (!m_sealed.isEmpty())
        paragraphs << ProgramText("LeftoverSealed", {ProgramText::joined(m_sealed, QStringLiteral(", "))});
    paragraphs << m_problems;
    if (ending)
        paragraphs << ProgramText("WillClose");
    const UserNotifier::Icon icon = ending ? UserNotifier::Icon::Error
                                   : m_problems.isEmpty() ? UserNotifier::Icon::Information
                                                          : UserNotifier::Icon::Warning;
    m_notifier.tell(icon, ProgramText::verbatim(QStringLiteral("Quindrelo")),
                    ProgramText::joined(paragraphs, QStringLiteral("\r\r")));
}
