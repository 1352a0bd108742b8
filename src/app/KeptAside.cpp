/*
 * Finds unused names and seals files into them, removing the plain source.
 */
#include "app/KeptAside.h"

#include "app/uSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace keptaside {

QString freeName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    // A dangling link counts as taken, because exists() follows links. If "x" is taken, "x-2" is
    // tried next, then "x-3".
    for (int number = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++number)
        candidate = dir.filePath(QStringLiteral("%1-%2").arg(name).arg(number));
    return candidate;
}

bool keepSealed(const QString &plain, const QString &target, const QString &passPhrase, const uSettings::PasswordKey &key)
{
    try {
        uSettings::sealFile(plain, target, passPhrase, key);
    } catch (const UserError &) {
        return false;
    }
    if (QFile::remove(plain))
        return true;
    // When plain cannot be removed, the sealed copy is removed, so nothing is left twice.
    QFile::remove(target);
    return false;
}

} // namespace keptaside
