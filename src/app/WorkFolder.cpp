/*
 * Creates the private work folder and removes folder trees depth first. Removal goes on past
 * entries that resist, so a single failure still leaves the others removed.
 */
#include "app/WorkFolder.h"

#include "platform/FileAccess.h"

#include <QDir>
#include <QFileInfo>

namespace workfolder {

bool prepare(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    platform::restrictToOwner(folder);
    return true;
}

bool removeTree(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return true;
    platform::makeRemovable(folder);
    bool allRemoved = true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // A link to a folder is removed as a link rather than followed. The recursive call stands
        // before && so that it still runs after an earlier failure.
        if (entry.isDir() && !entry.isSymLink()) {
            allRemoved = removeTree(path) && allRemoved;
        } else {
            platform::makeRemovable(path);
            allRemoved = QFile::remove(path) && allRemoved;
        }
    }
    return allRemoved && QDir().rmdir(folder);
}

} // namespace workfolder
