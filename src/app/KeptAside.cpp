#include "app/KeptAside.h"

#include <QDir>
#include <QFileInfo>

namespace keptaside {

QString freeName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    for (int number = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++number)
        candidate = dir.filePath(QStringLiteral("%1-%2").arg(name).arg(number));
    return candidate;
}

} // namespace keptaside
