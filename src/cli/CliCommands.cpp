/*
 * Serves as the entry point of quindrelo-cli. It gathers the commands of every group into one
 * list, runs the one named by the first argument, and turns a thrown UserError or std::exception
 * into a message on err with a Failure exit code. It also defines the sealing commands. seal and
 * unseal map a KIND word to its pass phrase and convert between a plain file and its sealed form
 * through uSettings, while demo and init write a catalogue into a program folder. runCli installs
 * the message tables and English before dispatching, so every ProgramText rendered by a command
 * comes out in English.
 */
#include "cli/CliCommands.h"

#include "app/Version.h"
#include "app/WorkFileCheck.h"
#include "app/uSettings.h"
#include "cli/CatalogueCliCommands.h"
#include "cli/LookupCliCommands.h"
#include "cli/CliPasswords.h"
#include "cli/CommandLine.h"
#include "cli/DemoCatalogue.h"
#include "data/CatalogueService.h"
#include "cli/ImportCommand.h"
#include "cli/ReportCliCommands.h"
#include "cli/ToolCliCommands.h"
#include "lang/LanguageTables.h"

#include <QTextStream>

#include <optional>

namespace {

// Maps the KIND word to one of the three uSettings pass phrases. The comparison is case-sensitive,
// so any other word, including "Settings", gives nullopt, which sealCommand turns into a usage
// error.
std::optional<QString> passPhraseFor(const QString &kind)
{
    if (kind == QLatin1String("settings"))
        return uSettings::SettingsPassPhrase;
    if (kind == QLatin1String("forgen"))
        return uSettings::ForgenPassPhrase;
    if (kind == QLatin1String("series"))
        return uSettings::SeriesPassPhrase;
    return std::nullopt;
}

// With seal true, args[1] is the plain file and args[2] the sealed one; with seal false the roles
// swap, matching the argument order of unseal.
ExitCode sealCommand(const QCommandLineParser &line, bool seal, QTextStream &out)
{
    const QStringList args = line.positionalArguments();
    const std::optional<QString> phrase = passPhraseFor(args[0]);
    if (!phrase)
        throw UsageError(QStringLiteral("unknown kind '%1': use settings, forgen or series.").arg(args[0]));
    // Refuses identical source and target before anything is read or written.
    requireDifferentFiles(args[1], args[2], QStringLiteral("the source and the target must be different files."));
    // Settings are read before any password is known: they are never protected.
    if (seal && args[0] == QLatin1String("settings") && line.isSet(QStringLiteral("password-file")))
        throw UsageError(QStringLiteral("the settings are never protected by a password."));
    if (seal) {
        // A sealed settings file that is not settings text would be called damaged at the next
        // start and replaced by the defaults.
        if (args[0] == QLatin1String("settings")) {
            // An empty ProgramText from settingsProblem means the plain file passed the settings
            // check; anything else is shown as the reason.
            if (const ProgramText problem = workfilecheck::settingsProblem(args[1]); !problem.isEmpty())
                throw UserError(ProgramText("NotSettingsToSeal", {ProgramText::path(args[1]), problem}));
        }
        // With a password file, the file is sealed under a fresh key derived from that password.
        // Otherwise CryptFile seals it with the kind's pass phrase, passing true for sealing.
        if (line.isSet(QStringLiteral("password-file"))) {
            const passwordseal::Password password = passwordFromFile(line.value(QStringLiteral("password-file")));
            uSettings::sealFile(args[1], args[2], *phrase, passwordseal::Key::fresh(password));
            return ExitCode::Success;
        }
        uSettings::CryptFile(args[1], args[2], *phrase, true);
        return ExitCode::Success;
    }
    uSettings::UnsealOutcome outcome;
    try {
        // expectDatabase is false only for settings, so a settings file must unseal to INI text
        // while forgen and series must unseal to a database.
        outcome = uSettings::unsealRecognised(args[1], args[2], *phrase, args[0] != QLatin1String("settings"));
    } catch (const uSettings::SealError &) {
        // A healthy file of another kind is not damaged: say which kind it is.
        for (const char *name : {"settings", "forgen", "series"}) {
            const QString kind = QLatin1String(name);
            // Each other kind is tried without writing anything, and the first that unseals names
            // the file's real kind. For example, "unseal series" given a sealed settings file
            // tests settings, then forgen. If neither unseals, the original SealError is rethrown.
            if (kind != args[0] && uSettings::unsealsWith(args[1], *passPhraseFor(kind), kind != QLatin1String("settings")))
                throw UserError(QStringLiteral("%1 is a sealed %2 file, not a %3 file: unseal it with the kind '%2'.")
                                    .arg(args[1], kind, args[0]));
        }
        throw;
    }
    // The password note takes precedence over the key-strength note; an unprotected file with the
    // 128-bit key gets no note.
    out << "Unsealed " << uSettings::describe(outcome.kind).in(ProgramText::English)
        << (outcome.password                                   ? " (protected by a password)"
            : outcome.key == SealKeyStrength::Rc4With40BitKey ? " (40-bit key of an older installation)"
                                                               : "")
        << ".\n";
    return ExitCode::Success;
}

ExitCode demoCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &err)
{
    const QString folder = line.positionalArguments().at(0);
    DemoCatalogue::Options options;
    // --series has no default. --pictures defaults to 0 and may not exceed it: --series 5
    // --pictures 6 is refused before anything is written.
    const std::optional<int> series = wholeNumber(line, QStringLiteral("series"));
    if (!series)
        throw UsageError(QStringLiteral("--series N is required."));
    options.series = *series;
    options.pictures = wholeNumber(line, QStringLiteral("pictures")).value_or(0);
    if (options.pictures > options.series)
        throw UsageError(QStringLiteral("--pictures cannot exceed --series."));
    try {
        DemoCatalogue::writeSealedCatalogue(folder, options, line.isSet(QStringLiteral("force")));
    } catch (const CatalogueService::CatalogueNotEmpty &error) {
        err << "quindrelo-cli: " << error.message() << " Use --force to replace it.\n";
        return ExitCode::Failure;
    }
    out << "Wrote " << options.series << " series (" << options.pictures << " with pictures) to " << folder << ".\n";
    return ExitCode::Success;
}

ExitCode initCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    const QString folder = line.positionalArguments().at(0);
    const QStringList written = DemoCatalogue::initialiseProgramFolder(folder);
    // Writes nothing to out when both files already existed, and still succeeds.
    if (!written.isEmpty())
        out << "Wrote " << written.join(QStringLiteral(" and ")) << " in " << folder << ".\n";
    return ExitCode::Success;
}

QList<CliCommand> sealingCommands()
{
    const QList<CliArgument> sealArguments{
        {QStringLiteral("KIND"), QStringLiteral("settings, forgen or series: the pass phrase of that file")},
        {QStringLiteral("PLAIN"), QStringLiteral("the plain settings file or SQLite database")},
        {QStringLiteral("SEALED"), QStringLiteral("the sealed file, as the program folder holds it")}};
    // Reuses the seal descriptions with PLAIN and SEALED swapped, so unseal's help lists them in
    // its own order.
    const QList<CliArgument> unsealArguments{sealArguments[0], sealArguments[2], sealArguments[1]};
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Replaces an existing series.dll."));
    return {
        {QStringLiteral("seal"),
         QStringLiteral("settings|forgen|series PLAIN SEALED [--password-file FILE]"),
         QStringLiteral("Seals a plain settings file or database into its program-folder form; a database under\n"
                        "the password in --password-file when given."),
         sealArguments,
         {passwordFileOption()},
         [](const QCommandLineParser &line, QTextStream &out, QTextStream &) { return sealCommand(line, true, out); }},
        {QStringLiteral("unseal"),
         QStringLiteral("settings|forgen|series SEALED PLAIN [--password-file FILE]"),
         QStringLiteral("Unseals a file of any installation (both key strengths are recognised); a database\n"
                        "protected by a password with --password-file, or asked at a terminal."),
         unsealArguments,
         {passwordFileOption()},
         [](const QCommandLineParser &line, QTextStream &out, QTextStream &) { return sealCommand(line, false, out); }},
        {QStringLiteral("demo"),
         QStringLiteral("PROGRAM_FOLDER --series N [--pictures M] [--force] [--password-file FILE]"),
         QStringLiteral("Writes a sealed catalogue of N synthetic series, M of them with a picture and a synopsis.\n"
                        "An existing series.dll is replaced only with --force. The folder is made when missing."),
         {{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder to write series.dll (and forgen.dll) in")}},
         {{{QStringLiteral("series")}, QStringLiteral("How many series to write; required."), QStringLiteral("N")},
          {{QStringLiteral("pictures")}, QStringLiteral("How many of them get a picture and a synopsis (0)."),
           QStringLiteral("M")},
          force,
          passwordFileOption()},
         demoCommand},
        {QStringLiteral("init"),
         QStringLiteral("PROGRAM_FOLDER"),
         QStringLiteral("Writes the first forgen.dll and an empty series.dll, each only when it is missing.\n"
                        "The folder is made when missing."),
         {{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder to prepare")}},
         {},
         initCommand},
    };
}

QList<CliCommand> allCommands()
{
    // The concatenation order is both the order of the help list and the order in which
    // runCommandLine searches for a name.
    return sealingCommands() + QList<CliCommand>{importCliCommand()} + catalogueCliCommands() + reportCliCommands() + lookupCliCommands() + rtfCliCommands()
           + updateCliCommands();
}

QString listOfCommands(const QList<CliCommand> &commands)
{
    QString text = QStringLiteral("Usage: quindrelo-cli COMMAND [ARGUMENTS]\n\n");
    for (const CliCommand &command : commands)
        text += commandEntry(command);
    text += QStringLiteral("  --version\n      Shows the program's version.\n"
                           "  --help\n      Shows this text; quindrelo-cli COMMAND --help shows a command's own.\n");
    return text;
}

ExitCode noSuchCommand(QTextStream &err, const QString &problem)
{
    // A missing or unknown command ends with BadUsage rather than Failure, after a short usage
    // reminder.
    err << "quindrelo-cli: " << problem << '\n'
        << "Usage: quindrelo-cli COMMAND [ARGUMENTS]\n"
        << "Try 'quindrelo-cli --help' for the list of commands.\n";
    return ExitCode::BadUsage;
}

ExitCode runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    if (arguments.isEmpty())
        return noSuchCommand(err, QStringLiteral("no command given."));
    const QList<CliCommand> commands = allCommands();
    QString name = arguments[0];
    QStringList rest = arguments.mid(1);
    // --version and the help words are recognised only as the first argument.
    if (name == QLatin1String("--version")) {
        out << "quindrelo-cli " << ProgramVersion::Text << '\n';
        return ExitCode::Success;
    }
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        if (rest.isEmpty()) {
            out << listOfCommands(commands);
            return ExitCode::Success;
        }
        // help COMMAND: the command's own help.
        name = rest.takeFirst();
        rest = QStringList{QStringLiteral("--help")};
    }
    // Names are matched exactly, and the first command with the name is run.
    for (const CliCommand &command : commands) {
        if (command.name == name)
            return runCommand(command, rest, out, err);
    }
    return noSuchCommand(err, QStringLiteral("unknown command '%1'.").arg(name));
}

} // namespace

int runCli(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // The command line speaks English: the program's messages come from its tables in English.
    ProgramText::setTexts(&LanguageTables::programMessage);
    ProgramText::setLanguage(ProgramText::English);
    // UserError messages go through terminalLines, while other std::exception types print what();
    // both end with Failure. Exceptions of any other type are not caught here.
    try {
        return static_cast<int>(runCommandLine(arguments, out, err));
    } catch (const UserError &error) {
        err << "quindrelo-cli: " << terminalLines(error.message()) << '\n';
    } catch (const std::exception &error) {
        err << "quindrelo-cli: " << error.what() << '\n';
    }
    return static_cast<int>(ExitCode::Failure);
}
