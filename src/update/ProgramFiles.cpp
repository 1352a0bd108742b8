#include "update/ProgramFiles.h"

#include <QStringList>

namespace update {

namespace {

const char *const ProtectedNames[] = {"series.dll", "forgen.dll", "DaZoveri.ini"};
constexpr int MaximumNameLength = 255;

} // namespace

ProgramText refusedProgramFileName(const QString &name)
{
    const ProgramText shown = ProgramText::verbatim(name);
    if (name.isEmpty())
        return ProgramText("NameEmpty");
    if (name.size() > MaximumNameLength)
        return ProgramText("NameTooLong", {ProgramText::verbatim(QString::number(MaximumNameLength))});
    if (name.startsWith(QLatin1Char('/')))
        return ProgramText("NameAbsolute", {shown});
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return ProgramText("NameForbiddenCharacter", {shown});
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return ProgramText("NameLeavesFolder", {shown});
    }
    const QString &first = parts.first();
    if (first == QLatin1String("@"))
        return ProgramText("NameInWorkFolder", {shown});
    if (first.compare(StagingFolderName, Qt::CaseInsensitive) == 0
        || first.compare(JournalFileName, Qt::CaseInsensitive) == 0)
        return ProgramText("NameBookkeeping", {shown});
    const QString &last = parts.last();
    if (last.endsWith(NewSuffix, Qt::CaseInsensitive) || last.endsWith(KeptSuffix, Qt::CaseInsensitive))
        return ProgramText("NameLikeBookkeeping", {shown});
    for (const char *protectedName : ProtectedNames) {
        if (parts.size() == 1 && first.compare(QLatin1String(protectedName), Qt::CaseInsensitive) == 0)
            return ProgramText("NameUserData", {shown});
    }
    return {};
}

} // namespace update
