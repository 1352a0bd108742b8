/*
 * Defines the import command. importCommand passes both folders and --force to
 * CatalogueService::importInstallation, then reports the InstallationImport it returns on out. A
 * CatalogueNotEmpty refusal is caught and reported with a hint about --force, as
 * ExitCode::Failure. Other errors go up to runCommand's caller. Because the command lists
 * passwordFileOption, runCommand installs the password prompt before importCommand runs.
 */
#include "cli/ImportCommand.h"

#include "cli/CliPasswords.h"
#include "data/CatalogueService.h"

#include <QDir>
#include <QTextStream>

namespace {

ExitCode importCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &err)
{
    // runCommand has already checked that exactly two positional arguments were given, so at(0)
    // and at(1) exist.
    const QString oldFolder = line.positionalArguments().at(0);
    const QString programFolder = line.positionalArguments().at(1);
    CatalogueService service(programFolder);
    CatalogueService::InstallationImport result;
    try {
        result = service.importInstallation(oldFolder, line.isSet(QStringLiteral("force")));
    } catch (const CatalogueService::CatalogueNotEmpty &error) {
        // The message comes from the program's tables, so terminalLines turns its CR line breaks
        // into LF first.
        err << "quindrelo-cli: " << terminalLines(error.message()) << " Use --force to replace it.\n";
        return ExitCode::Failure;
    }
    // Lists every source file that was taken over unchanged rather than converted.
    for (const QString &source : std::as_const(result.takenAsIs))
        out << "'" << QDir::toNativeSeparators(source) << "' is of this version already; taken as it is.\n";
    if (result.settingsTaken)
        out << "Took the settings (language, window position, sort order) from DaZoveri.ini.\n";
    out << AccessImport::summary(result.report);
    // The pointer to the old folder appears only when the report lists skipped values.
    if (!result.report.skipped.isEmpty())
        out << "The skipped values stay in the files of '" << QDir::toNativeSeparators(oldFolder) << "'.\n";
    // A backup is mentioned only when the service names one.
    if (!service.lastBackup().isEmpty())
        out << "The previous catalogue is kept as the backup " << service.lastBackup() << ".\n";
    return ExitCode::Success;
}

} // namespace

CliCommand importCliCommand()
{
    return {QStringLiteral("import"),
            QStringLiteral("OLD_FOLDER PROGRAM_FOLDER [--force] [--password-file FILE]"),
            QStringLiteral("Brings the catalogue of an earlier installation (its Access files, sealed with either key or\n"
                           "plain .mdb files) into the program folder. A catalogue with series is replaced only with\n"
                           "--force; the replaced catalogue is kept among the backups. The program folder is made\n"
                           "when missing."),
            {{QStringLiteral("OLD_FOLDER"), QStringLiteral("the earlier installation's folder (series.dll and forgen.dll, or .mdb files)")},
             {QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder that receives the catalogue")}},
            {{{QStringLiteral("force")}, QStringLiteral("Replaces a catalogue that holds series (kept among the backups).")},
             passwordFileOption()},
            importCommand};
}
