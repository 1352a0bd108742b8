#include "cli/ImportCommand.h"

#include "data/CatalogueService.h"

#include <QDir>
#include <QTextStream>

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;
constexpr int BadUsage = 2;

} // namespace

int importCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QStringList folders = args;
    const bool force = folders.removeAll(QStringLiteral("--force")) > 0;
    if (folders.size() != 2 || folders[0].startsWith(QLatin1String("--")) || folders[1].startsWith(QLatin1String("--"))) {
        err << "quindrelo-cli: import takes an old installation's folder and a program folder.\n";
        return BadUsage;
    }
    const QString oldFolder = folders[0];
    const QString programFolder = folders[1];
    CatalogueService service(programFolder);
    CatalogueService::InstallationImport result;
    try {
        result = service.importInstallation(oldFolder, force);
    } catch (const CatalogueService::CatalogueNotEmpty &error) {
        err << "quindrelo-cli: " << error.message() << " Use --force to replace it.\n";
        return Failure;
    }
    for (const QString &source : std::as_const(result.takenAsIs))
        out << "'" << QDir::toNativeSeparators(source) << "' is of this version already; taken as it is.\n";
    if (result.settingsTaken)
        out << "Took the settings (language, window position, sort order) from DaZoveri.ini.\n";
    out << AccessImport::summary(result.report);
    if (!result.report.skipped.isEmpty())
        out << "The skipped values stay in the files of '" << QDir::toNativeSeparators(oldFolder) << "'.\n";
    if (!service.lastBackup().isEmpty())
        out << "The previous catalogue is kept as the backup " << service.lastBackup() << ".\n";
    return Success;
}
