#include "app/CatalogueBackups.h"

#include "app/DurableFile.h"
#include "app/UserError.h"
#include "platform/FolderLock.h"
#include "platform/HardLink.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace backups {

namespace {

const QString NameFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");

// The sealed files a backup holds.
const uSettings::PairId BackedUp[] = {uSettings::PairId::Forgen, uSettings::PairId::Series};

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

bool isBackupName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}(_\d+)?$)"));
    return pattern.match(name).hasMatch();
}

void setAside(const QString &sealed, const QString &target)
{
    if (!platform::linkReplacing(sealed, target))
        durable::copyFile(sealed, target);
}

// Sets the sealed catalogue aside in a new folder under backups; returns its path.
QString setAsideSealed(const uSettings::ProgramPaths &paths)
{
    const QString root = folder(paths);
    if (!QDir().mkpath(root))
        throw UserError(QStringLiteral("The backup folder '%1' cannot be created.").arg(QDir::toNativeSeparators(root)));
    QTemporaryDir pending(QDir(root).filePath(QStringLiteral(".pending-XXXXXX")));
    if (!pending.isValid())
        throw UserError(QStringLiteral("No backup can be made in '%1'.").arg(QDir::toNativeSeparators(root)));
    for (const uSettings::PairId id : BackedUp) {
        const QString sealed = uSettings::pair(paths, id).sealed;
        if (QFileInfo(sealed).isFile())
            setAside(sealed, QDir(pending.path()).filePath(fileName(sealed)));
    }
    pending.setAutoRemove(false);
    return pending.path();
}

// Removes the oldest backups beyond the number kept.
void rotate(const uSettings::ProgramPaths &paths)
{
    const QList<Backup> backups = list(paths);
    for (qsizetype i = KeptBackups; i < backups.size(); ++i)
        QDir(backups[i].path).removeRecursively();
}

// Gives a set-aside catalogue its backup name and removes the oldest beyond the number kept.
QString keepAs(const uSettings::ProgramPaths &paths, const QString &pending, const QDateTime &when)
{
    const QDir root(folder(paths));
    const QString stamp = when.toString(NameFormat);
    // Within one second the names go on counting past the highest kept: a gap left by a removed
    // older backup must not be filled, or the newest would sort as the oldest and be rotated out.
    int highest = 0;
    for (const QString &existing : root.entryList({stamp + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (existing == stamp)
            highest = std::max(highest, 1);
        else if (isBackupName(existing) && existing.left(19) == stamp)
            highest = std::max(highest, existing.mid(20).toInt());
    }
    const QString name = highest == 0 ? stamp : stamp + QStringLiteral("_%1").arg(highest + 1);
    if (!QDir().rename(pending, root.filePath(name))) {
        QDir(pending).removeRecursively();
        throw UserError(QStringLiteral("The backup '%1' cannot be kept.").arg(QDir::toNativeSeparators(root.filePath(name))));
    }
    rotate(paths);
    return name;
}

} // namespace

QString folder(const uSettings::ProgramPaths &paths)
{
    return QDir(paths.ProgramPath).filePath(FolderName);
}

QList<Backup> list(const uSettings::ProgramPaths &paths)
{
    QList<Backup> result;
    const QDir root(folder(paths));
    // The names sort as the times they hold; a second backup within one second gets "_2".
    QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const QString stampA = a.left(19), stampB = b.left(19);
        if (stampA != stampB)
            return stampA > stampB;
        return a.mid(20).toInt() > b.mid(20).toInt();
    });
    for (const QString &name : std::as_const(names)) {
        if (!isBackupName(name))
            continue;
        Backup backup{name, root.filePath(name), 0};
        for (const QFileInfo &file : QDir(backup.path).entryInfoList(QDir::Files))
            backup.bytes += file.size();
        result << backup;
    }
    return result;
}

PendingBackup::PendingBackup(const uSettings::ProgramPaths &paths)
    : m_paths(paths)
{
    bool changed = false;
    bool sealedExists = false;
    for (const uSettings::PairId id : BackedUp) {
        const uSettings::SealedPair files = uSettings::pair(paths, id);
        const bool sealed = QFileInfo(files.sealed).isFile();
        sealedExists = sealedExists || sealed;
        if (sealed && QFileInfo(files.plain).isFile() && !uSettings::sealsSameAs(files.sealed, files.plain, files.passPhrase))
            changed = true;
    }
    if (sealedExists && changed)
        m_pending = setAsideSealed(paths);
}

PendingBackup::~PendingBackup()
{
    if (!m_pending.isEmpty())
        QDir(m_pending).removeRecursively();
}

QString PendingBackup::keep(const QDateTime &when)
{
    if (m_pending.isEmpty())
        return {};
    const QString name = keepAs(m_paths, m_pending, when);
    m_pending.clear();
    return name;
}

void restore(const uSettings::ProgramPaths &paths, const QString &name, const QDateTime &when)
{
    const QString source = QDir(folder(paths)).filePath(name);
    if (!isBackupName(name) || !QFileInfo(source).isDir())
        throw UserError(QStringLiteral("There is no backup '%1' in '%2'.").arg(name, QDir::toNativeSeparators(folder(paths))));
    platform::FolderLock lock(paths.ProgramPath);
    if (lock.state() == platform::FolderLock::State::Taken)
        throw UserError(QStringLiteral("The program is running on '%1': end it before restoring a backup.")
                            .arg(QDir::toNativeSeparators(paths.ProgramPath)));
    for (const uSettings::PairId id : BackedUp) {
        if (QFileInfo(uSettings::pair(paths, id).plain).exists())
            throw UserError(QStringLiteral("A run that did not end left its changes in '%1'; start and end the program once, "
                                           "then restore the backup.")
                                .arg(QDir::toNativeSeparators(paths.WorkFolder)));
    }
    for (const uSettings::PairId id : BackedUp) {
        const QString file = QDir(source).filePath(fileName(uSettings::pair(paths, id).sealed));
        if (!QFileInfo(file).isFile())
            throw UserError(QStringLiteral("The backup '%1' lacks %2.").arg(name, fileName(file)));
    }
    // The present catalogue is set aside first and kept as a backup whatever happens next; each
    // sealed file is replaced whole.
    const QString present = setAsideSealed(paths);
    try {
        for (const uSettings::PairId id : BackedUp) {
            const QString sealed = uSettings::pair(paths, id).sealed;
            durable::copyFile(QDir(source).filePath(fileName(sealed)), sealed);
        }
    } catch (...) {
        keepAs(paths, present, when);
        throw;
    }
    keepAs(paths, present, when);
}

} // namespace backups
