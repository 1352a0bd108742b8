#include "update/ProgramFiles.h"

#include <QStringList>

namespace update {

namespace {

const char *const ProtectedNames[] = {"series.dll", "forgen.dll", "DaZoveri.ini"};
constexpr int MaximumNameLength = 255;

} // namespace

QString refusedProgramFileName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("empty file name");
    if (name.size() > MaximumNameLength)
        return QStringLiteral("file name longer than %1 characters").arg(MaximumNameLength);
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute path '%1'").arg(name);
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return QStringLiteral("forbidden character in '%1'").arg(name);
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("'%1' leaves the program folder or has an empty part").arg(name);
    }
    const QString &first = parts.first();
    if (first == QLatin1String("@"))
        return QStringLiteral("'%1' lies in the work folder @").arg(name);
    if (first.compare(StagingFolderName, Qt::CaseInsensitive) == 0
        || first.compare(JournalFileName, Qt::CaseInsensitive) == 0)
        return QStringLiteral("'%1' is the update's own bookkeeping").arg(name);
    const QString &last = parts.last();
    if (last.endsWith(NewSuffix, Qt::CaseInsensitive) || last.endsWith(KeptSuffix, Qt::CaseInsensitive))
        return QStringLiteral("'%1' ends like the update's own bookkeeping").arg(name);
    for (const char *protectedName : ProtectedNames) {
        if (parts.size() == 1 && first.compare(QLatin1String(protectedName), Qt::CaseInsensitive) == 0)
            return QStringLiteral("'%1' holds the user's catalogue or settings").arg(name);
    }
    return {};
}

} // namespace update
