/*
 * Builds the catalogue commands of the command-line tool (export, import-csv, import-json,
 * backups, restore and password), each a CliCommand that joins a usage line, help text, arguments
 * and options to a handler. Every handler takes its positional arguments from the parsed line,
 * hands the work to a CatalogueService opened on the program folder, and writes English lines to
 * out or err before returning an ExitCode. Usage mistakes are thrown as UsageError and refused
 * operations as UserError, for the caller to report. Here only two cases end in Failure: export
 * meeting existing files, and an import that wrote nothing.
 */
#include "cli/CatalogueCliCommands.h"

#include "app/CatalogueBackups.h"
#include "cli/CliPasswords.h"
#include "data/CatalogueService.h"
#include "lang/LanguageDispatcher.h"
#include "rtf/RtfReader.h"

#include <QTextStream>

namespace {

// Lists the backups in the order CatalogueService gives them, one line each with the name and size
// separated by a tab. An empty list gives a single line saying so, and the command still succeeds.
ExitCode backupsCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    const QString folder = line.positionalArguments().at(0);
    const QList<backups::Backup> found = CatalogueService(folder).backups();
    if (found.isEmpty())
        out << "No backups in " << folder << ".\n";
    for (const backups::Backup &backup : found)
        out << backup.name << '\t' << backup.bytes << " bytes\n";
    return ExitCode::Success;
}

// The same service object is asked for lastBackup after restore, so the name reported is the one
// that restore left there. When that name is empty, the second line is left out.
ExitCode restoreCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    const QStringList args = line.positionalArguments();
    CatalogueService service(args[0]);
    service.restore(args[1]);
    out << "Restored the backup " << args[1] << ".\n";
    if (!service.lastBackup().isEmpty())
        out << "The catalogue it replaced is kept as the backup " << service.lastBackup() << ".\n";
    return ExitCode::Success;
}

ExitCode passwordCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    const QString folder = line.positionalArguments().at(0);
    const bool set = line.isSet(QStringLiteral("set"));
    const bool change = line.isSet(QStringLiteral("change"));
    const bool remove = line.isSet(QStringLiteral("remove"));
    // Exactly one mode is required; the flags are counted as integers. For example, --set with
    // --remove counts 2 and no flag counts 0, and both are refused.
    if (int(set) + int(change) + int(remove) != 1)
        throw UsageError(QStringLiteral("password takes one of --set, --change and --remove."));
    // --remove reads only the present password, so a new-password file given with it is refused
    // rather than silently ignored.
    if (remove && line.isSet(QStringLiteral("new-password-file")))
        throw UsageError(QStringLiteral("--remove takes no new password."));
    CatalogueService service(folder);
    // Protection is checked before any password is read, so a mode that does not fit the catalogue
    // fails without prompting. --set needs a catalogue with no password; --change and --remove
    // need a protected one.
    const bool isProtected = service.isProtected();
    if (set && isProtected)
        throw UserError(ProgramText("PasswordAlreadySet", {ProgramText::path(folder)}));
    if (!set && !isProtected)
        throw UserError(ProgramText("PasswordNotSet", {ProgramText::path(folder)}));

    std::optional<passwordseal::Password> current;
    // Only --change and --remove read the present password. When none is obtained, the error names
    // the folder's series.dll.
    if (!set) {
        current = passwordFrom(line, QStringLiteral("password-file"), QStringLiteral("Present password: "), false);
        if (!current)
            throw UserError(ProgramText("PasswordNeeded", {ProgramText::path(uSettings::ProgramPaths::forFolder(folder).SeriesDllPath)}));
    }
    std::optional<passwordseal::Password> next;
    // Only --set and --change read a new password, and a missing or empty one is refused before
    // anything is sealed again.
    if (!remove) {
        next = passwordFrom(line, QStringLiteral("new-password-file"), QStringLiteral("New password: "), true);
        if (!next || next->isEmpty())
            throw UserError(ProgramText("PasswordEmpty"));
    }
    // Absent passwords go in as null pointers: --set passes no current password and --remove
    // passes no next one. The returned string is the backup name, which is shown verbatim in the
    // message.
    const QString backup = service.changePassword(current ? &*current : nullptr, next ? &*next : nullptr);
    const char *done = set ? "PasswordSetDone" : change ? "PasswordChangedDone" : "PasswordRemovedDone";
    // The message is rendered in English and passed through terminalLines before it reaches out.
    out << terminalLines(ProgramText(done, {ProgramText::verbatim(backup)}).in(ProgramText::English)) << '\n';
    return ExitCode::Success;
}

ExitCode exportCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &err)
{
    const QStringList args = line.positionalArguments();
    const bool csv = line.isSet(QStringLiteral("csv"));
    // Comparing the two flags refuses both the case where both are given and the case where
    // neither is, so exactly one format is chosen.
    if (csv == line.isSet(QStringLiteral("json")))
        throw UsageError(QStringLiteral("export takes one of --csv and --json."));
    CatalogueExport::Options options;
    options.format = csv ? CatalogueExport::Format::Csv : CatalogueExport::Format::Json;
    options.byteOrderMark = line.isSet(QStringLiteral("bom"));
    options.pictures = line.isSet(QStringLiteral("pictures"));
    options.synopses = line.isSet(QStringLiteral("synopses"));
    options.overwrite = line.isSet(QStringLiteral("force"));
    // Synopses are stored as RTF; the export receives this converter to turn each one into plain
    // text.
    options.synopsisText = [](const QByteArray &rtf) { return rtfToPlainText(rtf); };
    int written = 0;
    try {
        written = CatalogueService(args[0]).exportTo(args[1], options);
    } catch (const UserError &error) {
        // Only the existing-files refusal is handled here; every other UserError is rethrown for
        // runCli to report.
        if (error.text().name() != QLatin1String("ExportFilesExist"))
            throw;
        // Reports the refusal with a hint about --force and returns Failure instead of throwing,
        // so the hint follows the message.
        err << "quindrelo-cli: " << terminalLines(error.message()) << "\n--force replaces them.\n";
        return ExitCode::Failure;
    }
    out << "Exported " << written << " series to " << args[1] << ".\n";
    return ExitCode::Success;
}

ExitCode importCommand(const QCommandLineParser &line, CatalogueImport::Format format, QTextStream &out, QTextStream &err)
{
    const QStringList args = line.positionalArguments();
    CatalogueImport::Options options;
    options.format = format;
    options.skipBadRows = line.isSet(QStringLiteral("skip-bad-rows"));
    options.replaceExisting = line.isSet(QStringLiteral("replace"));
    options.renumberExisting = line.isSet(QStringLiteral("renumber"));
    // The two options choose opposite ways to handle a series whose number already exists, so they
    // are refused together before the catalogue is opened.
    if (options.replaceExisting && options.renumberExisting)
        throw UsageError(QStringLiteral("--replace and --renumber exclude each other."));
    const CatalogueImport::Report report = CatalogueService(args[0]).importFile(args[1], options);
    // Each refused row is written to err in English, whether or not the import went on to write
    // anything.
    for (const CatalogueImport::Refusal &refusal : std::as_const(report.refused))
        err << "refused " << terminalLines(refusal.text(LanguageDispatcher::English)) << '\n';
    // When nothing was written, the error offers only the options that could help. Existing keys
    // suggest --replace or --renumber. Fewer refusals than rows means some rows were good: with 2
    // of 10 rows refused, the --skip-bad-rows hint is shown, but with 10 of 10 it is not.
    if (!report.written) {
        QStringList ways;
        if (report.refusesExistingKeys())
            ways << QStringLiteral("--replace or --renumber takes the series whose numbers exist");
        if (report.refused.size() < report.rows)
            ways << QStringLiteral("--skip-bad-rows adds the other rows");
        // The fixed clause is put first, giving for example "quindrelo-cli: nothing was imported;
        // --skip-bad-rows adds the other rows."
        ways.prepend(QStringLiteral("nothing was imported"));
        err << "quindrelo-cli: " << ways.join(QStringLiteral("; ")) << ".\n";
        return ExitCode::Failure;
    }
    out << "Imported " << report.added << " series";
    if (!report.refused.isEmpty())
        out << ", refused " << report.refused.size();
    out << ".\n";
    return ExitCode::Success;
}

// Builds the same command for both import formats; the format is captured by value so each entry's
// handler imports its own format.
CliCommand importFileCommand(const QString &name, CatalogueImport::Format format, const QString &fileDescription)
{
    return {name,
            QStringLiteral("PROGRAM_FOLDER FILE [--skip-bad-rows] [--replace|--renumber] [--password-file FILE]"),
            QStringLiteral("Adds the series of an exported file, every value checked; one bad row adds nothing unless\n"
                           "--skip-bad-rows. A series whose number exists is refused, replaced with --replace or added\n"
                           "under a new number with --renumber. The pictures and synopses beside FILE (<PK>.bmp,\n"
                           "<PK>.rtf, as export writes them) come along. Not while the program runs on the folder."),
            {{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder whose catalogue receives the series")},
             {QStringLiteral("FILE"), fileDescription}},
            {{{QStringLiteral("skip-bad-rows")}, QStringLiteral("Adds the good rows of a file with bad ones.")},
             {{QStringLiteral("replace")}, QStringLiteral("Replaces, of a series whose number exists, the columns the file gives.")},
             {{QStringLiteral("renumber")}, QStringLiteral("Adds a series whose number exists already under a new number.")},
             passwordFileOption()},
            [format](const QCommandLineParser &line, QTextStream &out, QTextStream &err) {
                return importCommand(line, format, out, err);
            }};
}

} // namespace

QList<CliCommand> catalogueCliCommands()
{
    // One argument description is shared by export and backups, the commands that only read the
    // catalogue.
    const CliArgument programFolder{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder whose catalogue is read")};
    // The order of these entries is the order in which listOfCommands shows them in the general
    // help.
    return {
        {QStringLiteral("export"),
         QStringLiteral("PROGRAM_FOLDER OUT (--csv|--json) [--bom] [--pictures] [--synopses] [--force] [--password-file FILE]"),
         QStringLiteral("Writes every series of the sealed catalogue to OUT: CSV (RFC 4180, UTF-8; --bom for\n"
                        "spreadsheets) or JSON. Pictures and synopses go beside OUT as <PK>.bmp and <PK>.rtf.\n"
                        "Existing files are replaced only with --force."),
         {programFolder, {QStringLiteral("OUT"), QStringLiteral("the file to write")}},
         {{{QStringLiteral("csv")}, QStringLiteral("Writes CSV.")},
          {{QStringLiteral("json")}, QStringLiteral("Writes JSON.")},
          {{QStringLiteral("bom")}, QStringLiteral("Starts a CSV file with a byte order mark, for spreadsheets.")},
          {{QStringLiteral("pictures")}, QStringLiteral("Writes the pictures beside OUT as <PK>.bmp.")},
          {{QStringLiteral("synopses")}, QStringLiteral("Writes the synopses beside OUT as <PK>.rtf, their text in the file.")},
          {{QStringLiteral("force")}, QStringLiteral("Replaces files that exist already.")},
          passwordFileOption()},
         exportCommand},
        importFileCommand(QStringLiteral("import-csv"), CatalogueImport::Format::Csv, QStringLiteral("a CSV file as export --csv writes it")),
        importFileCommand(QStringLiteral("import-json"), CatalogueImport::Format::Json,
                          QStringLiteral("a JSON file as export --json writes it")),
        {QStringLiteral("backups"),
         QStringLiteral("PROGRAM_FOLDER"),
         QStringLiteral("Lists the backups of the catalogue, newest first."),
         {programFolder},
         {},
         backupsCommand},
        {QStringLiteral("restore"),
         QStringLiteral("PROGRAM_FOLDER BACKUP [--password-file FILE]"),
         QStringLiteral("Puts a backup back as the catalogue (not while the program runs); the catalogue\n"
                        "it replaces becomes a backup. A backup keeps the seal it had: a protected one asks its\n"
                        "own password (--password-file, or at a terminal)."),
         {{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder whose catalogue is replaced")},
          {QStringLiteral("BACKUP"), QStringLiteral("the name of a backup, as quindrelo-cli backups lists it")}},
         {passwordFileOption()},
         restoreCommand},
        {QStringLiteral("password"),
         QStringLiteral("PROGRAM_FOLDER (--set|--change|--remove) [--password-file FILE] [--new-password-file FILE]"),
         QStringLiteral("Sets, changes or removes the password that enciphers the catalogue (not while the program\n"
                        "runs). Both files are sealed again at once; the catalogue as it was becomes a backup.\n"
                        "Without a password the catalogue has the seal every copy of the program opens. A\n"
                        "forgotten password cannot be recovered. Passwords come from files or a terminal, never\n"
                        "from the command line."),
         {{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder whose catalogue is sealed again")}},
         {{{QStringLiteral("set")}, QStringLiteral("Protects a catalogue that has no password.")},
          {{QStringLiteral("change")}, QStringLiteral("Replaces the present password by a new one.")},
          {{QStringLiteral("remove")}, QStringLiteral("Removes the password.")},
          passwordFileOption(),
          newPasswordFileOption()},
         passwordCommand},
    };
}
