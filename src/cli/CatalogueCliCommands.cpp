#include "cli/CatalogueCliCommands.h"

#include "app/CatalogueBackups.h"
#include "app/uSettings.h"

#include <QDateTime>
#include <QTextStream>

namespace {

constexpr int Success = 0;
constexpr int BadUsage = 2;

int backupsCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "quindrelo-cli: backups takes a program folder.\n";
        return BadUsage;
    }
    const QList<backups::Backup> found = backups::list(uSettings::ProgramPaths::forFolder(args[0]));
    if (found.isEmpty())
        out << "No backups in " << args[0] << ".\n";
    for (const backups::Backup &backup : found)
        out << backup.name << '\t' << backup.bytes << " bytes\n";
    return Success;
}

int restoreCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 2) {
        err << "quindrelo-cli: restore takes a program folder and the name of a backup.\n";
        return BadUsage;
    }
    backups::restore(uSettings::ProgramPaths::forFolder(args[0]), args[1], QDateTime::currentDateTime());
    out << "Restored the backup " << args[1] << "; the catalogue it replaced is the newest backup.\n";
    return Success;
}

} // namespace

QString catalogueCliUsage()
{
    return QStringLiteral("  backups PROGRAM_FOLDER\n"
                          "      Lists the backups of the catalogue, newest first.\n"
                          "  restore PROGRAM_FOLDER BACKUP\n"
                          "      Puts a backup back as the catalogue (not while the program runs); the catalogue\n"
                          "      it replaces becomes a backup.\n");
}

std::optional<int> runCatalogueCliCommand(const QString &command, const QStringList &args, QTextStream &out,
                                          QTextStream &err)
{
    if (command == QLatin1String("backups"))
        return backupsCommand(args, out, err);
    if (command == QLatin1String("restore"))
        return restoreCommand(args, out, err);
    return std::nullopt;
}
