/*
 * Decides which names an update may write or delete, in three layers that each call the previous
 * one. refusedRelativeName checks the name's shape, refusedProgramFileName adds the reserved names
 * and the list of program files, and refusedDeletion adds the two executables needed to restart.
 * Each returns an empty ProgramText for an accepted name, otherwise the first reason found.
 */
#include "update/ProgramFiles.h"

namespace update {

namespace {

// Compared case-insensitively with the whole name, not with its first part.
const char *const UserDataNames[] = {"series.dll", "forgen.dll", "DaZoveri.ini"};
// Counted in QString characters (UTF-16 units).
constexpr int MaximumNameLength = 255;

} // namespace

const QStringList &programFileNames()
{
    // Built once, on the first call.
    static const QStringList names{ProgramExecutableName, QStringLiteral("quindrelo-cli"), UpdaterExecutableName};
    return names;
}

ProgramText refusedRelativeName(const QString &name)
{
    const ProgramText shown = ProgramText::verbatim(name);
    if (name.isEmpty())
        return ProgramText("NameEmpty");
    if (name.size() > MaximumNameLength)
        return ProgramText("NameTooLong", {ProgramText::number(MaximumNameLength)});
    if (name.startsWith(QLatin1Char('/')))
        return ProgramText("NameAbsolute", {shown});
    for (QChar c : name) {
        // "a\\b", "c:x" or a name holding a tab are refused here.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return ProgramText("NameForbiddenCharacter", {shown});
    }
    // Splitting "a//b" or "a/" yields an empty part, refused like "bin/../x".
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return ProgramText("NameLeavesFolder", {shown});
    }
    return {};
}

ProgramText refusedProgramFileName(const QString &name)
{
    if (const ProgramText why = refusedRelativeName(name); !why.isEmpty())
        return why;
    const ProgramText shown = ProgramText::verbatim(name);
    // The user's own files get a reason of their own: an update naming them is an attack or a
    // maker's grave mistake, and the message should say which files were at stake.
    const QString first = name.section(QLatin1Char('/'), 0, 0);
    // "@/x" names something in the work folder, whatever follows.
    if (first == QLatin1String("@"))
        return ProgramText("NameInWorkFolder", {shown});
    if (first.compare(StagingFolderName, Qt::CaseInsensitive) == 0
        || first.compare(JournalFileName, Qt::CaseInsensitive) == 0)
        return ProgramText("NameBookkeeping", {shown});
    for (const char *userData : UserDataNames) {
        if (name.compare(QLatin1String(userData), Qt::CaseInsensitive) == 0)
            return ProgramText("NameUserData", {shown});
    }
    // The list check is exact and case-sensitive, so "Quindrelo" is refused here.
    if (!programFileNames().contains(name))
        return ProgramText("NameNotProgramFile", {shown, ProgramText::verbatim(programFileNames().join(QStringLiteral(", ")))});
    return {};
}

ProgramText refusedDeletion(const QString &name)
{
    if (const ProgramText why = refusedProgramFileName(name); !why.isEmpty())
        return why;
    // Both names pass the list check, so only this test keeps them from being deleted.
    if (name == ProgramExecutableName || name == UpdaterExecutableName)
        return ProgramText("NameNeededToRestart", {ProgramText::verbatim(name)});
    return {};
}

} // namespace update
