#include "app/LeftoverRecovery.h"

#include "app/KeptAside.h"
#include "app/UserNotifier.h"
#include "app/WorkFileCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace uSettings;

namespace {

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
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
    tell(result.mustEnd);
    return result;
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
                allKept = keepAside(side, files.passPhrase, QStringLiteral("its database is gone")) && allKept;
        }
        return allKept ? Outcome::None : Outcome::Stuck;
    }

    // The unsealed copy of an earlier installation's Access catalogue, left by a start that ended
    // while it asked whether to convert it: no run worked on it, and the start unseals it again.
    if (database && isAccessDatabase(files.plain) && sealsSameAs(files.sealed, files.plain, files.passPhrase))
        return QFile::remove(files.plain) ? Outcome::None : Outcome::Stuck;

    const QString problem = database ? workfilecheck::databaseProblem(files.plain)
                                     : workfilecheck::settingsProblem(files.plain);
    if (!problem.isEmpty())
        return keepAside(files.plain, files.passPhrase, problem) ? Outcome::KeptAside : Outcome::Stuck;
    if (sealsSameAs(files.sealed, files.plain, files.passPhrase))
        return Outcome::Unchanged;
    try {
        const QString backup = sealKeepingBackup(files);
        m_sealed << (backup.isEmpty() ? QStringLiteral("'%1' (new)").arg(nameOf(files.sealed))
                                      : QStringLiteral("'%1' (the previous one is kept as '%2')")
                                            .arg(nameOf(files.sealed), nameOf(backup)));
        return Outcome::Sealed;
    } catch (const UserError &error) {
        m_problems << QStringLiteral("The changes in '%1' could not be sealed into '%2': %3\r"
                                     "This run goes on with them, and they are sealed when it ends.")
                          .arg(nameOf(files.plain), nameOf(files.sealed), error.message());
        return Outcome::NotSealed;
    }
}

bool LeftoverRecovery::keepAside(const QString &plain, const QString &passPhrase, const QString &problem)
{
    const QString kept = keptaside::freeName(m_paths.ProgramPath, nameOf(plain) + QStringLiteral(".damaged"));
    // Side files go first, under the names SQLite looks for beside the kept copy once unsealed:
    // a database kept without its journal would look whole when it is not.
    bool allKept = true;
    for (const QString &side : workfilecheck::databaseSideFiles(plain))
        allKept = keptaside::keepSealed(side, kept + side.mid(plain.size()), passPhrase) && allKept;
    allKept = allKept && keptaside::keepSealed(plain, kept, passPhrase);

    QString text = QStringLiteral("The work file '%1' left by the unfinished run is damaged: %2.\r").arg(nameOf(plain), problem);
    if (allKept) {
        text += QStringLiteral("It has been kept, sealed, as '%1'; the catalogue starts from its sealed file.")
                    .arg(QDir::toNativeSeparators(kept));
    } else {
        text += QStringLiteral("It cannot be moved aside into '%1', and starting would overwrite it. Please move it "
                               "out of '%2' yourself, then start the program again.")
                    .arg(QDir::toNativeSeparators(m_paths.ProgramPath), QDir::toNativeSeparators(m_paths.WorkFolder));
    }
    m_problems << text;
    return allKept;
}

void LeftoverRecovery::tell(bool ending) const
{
    if (m_sealed.isEmpty() && m_problems.isEmpty())
        return;
    QStringList paragraphs;
    if (!m_sealed.isEmpty()) {
        paragraphs << QStringLiteral("The last run of the program did not end properly. Its changes have been kept "
                                     "and sealed into %1.")
                          .arg(m_sealed.join(QStringLiteral(", ")));
    }
    paragraphs << m_problems;
    if (ending)
        paragraphs << QStringLiteral("This program will close.");
    const UserNotifier::Icon icon = ending ? UserNotifier::Icon::Error
                                   : m_problems.isEmpty() ? UserNotifier::Icon::Information
                                                          : UserNotifier::Icon::Warning;
    m_notifier.notify(icon, QStringLiteral("Quindrelo"), paragraphs.join(QStringLiteral("\r\r")));
}
