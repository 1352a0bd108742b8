#include "cli/CliCommands.h"

#include "app/Version.h"
#include "app/uSettings.h"
#include "cli/CatalogueCliCommands.h"
#include "cli/DemoCatalogue.h"
#include "cli/ImportCommand.h"
#include "lang/LanguageTables.h"
#include "platform/FileAccess.h"
#include "rtf/RtfCli.h"
#include "update/UpdateCli.h"

#include <QFileInfo>
#include <QTextStream>

#include <optional>

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;
constexpr int BadUsage = 2;

QString usage()
{
    QString text = QStringLiteral(
        "Usage: quindrelo-cli COMMAND [ARGUMENTS]\n"
        "\n"
        "  seal settings|forgen|series PLAIN SEALED\n"
        "      Seals a plain settings file or database into its program-folder form.\n"
        "  unseal settings|forgen|series SEALED PLAIN\n"
        "      Unseals a file of any installation (both key strengths are recognised).\n"
        "  demo PROGRAM_FOLDER --series N [--pictures M] [--force]\n"
        "      Writes a sealed catalogue of N synthetic series, M of them with a picture and a synopsis.\n"
        "      An existing series.dll is replaced only with --force.\n"
        "  init PROGRAM_FOLDER\n"
        "      Writes the first forgen.dll and an empty series.dll, each only when it is missing.\n"
        "  import OLD_FOLDER PROGRAM_FOLDER [--force]\n"
        "      Brings the catalogue of an earlier installation (its Access files, sealed with either key or\n"
        "      plain .mdb files) into the program folder. A catalogue with series is replaced only with\n"
        "      --force; the replaced catalogue is kept among the backups.\n");
    text += catalogueCliUsage();
    text += rtfCliUsage();
    text += updateCliUsage();
    text += QStringLiteral("  --version\n      Shows the program's version.\n");
    text += QStringLiteral("  --help\n      Shows this text.\n");
    return text;
}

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

// The same file under two names: the same name, or names that lead to one file through a
// symbolic or hard link (a target that does not exist yet is always another file).
bool sameFile(const QString &one, const QString &other)
{
    return QFileInfo(one).absoluteFilePath() == QFileInfo(other).absoluteFilePath() || platform::sameFile(one, other);
}

int badUsage(QTextStream &err, const QString &problem)
{
    err << "quindrelo-cli: " << problem << "\n\n" << usage();
    return BadUsage;
}

int sealCommand(const QStringList &args, bool seal, QTextStream &out, QTextStream &err)
{
    if (args.size() != 3)
        return badUsage(err, QStringLiteral("%1 takes a kind and two files.").arg(seal ? "seal" : "unseal"));
    const std::optional<QString> phrase = passPhraseFor(args[0]);
    if (!phrase)
        return badUsage(err, QStringLiteral("unknown kind '%1': use settings, forgen or series.").arg(args[0]));
    if (sameFile(args[1], args[2]))
        return badUsage(err, QStringLiteral("the source and the target must be different files."));
    if (seal) {
        uSettings::CryptFile(args[1], args[2], *phrase, true);
        return Success;
    }
    uSettings::UnsealOutcome outcome;
    try {
        outcome = uSettings::unsealRecognised(args[1], args[2], *phrase, args[0] != QLatin1String("settings"));
    } catch (const uSettings::SealError &) {
        // A healthy file of another kind is not damaged: say which kind it is.
        for (const char *name : {"settings", "forgen", "series"}) {
            const QString kind = QLatin1String(name);
            if (kind != args[0] && uSettings::unsealsWith(args[1], *passPhraseFor(kind), kind != QLatin1String("settings")))
                throw UserError(QStringLiteral("%1 is a sealed %2 file, not a %3 file: unseal it with the kind '%2'.")
                                    .arg(args[1], kind, args[0]));
        }
        throw;
    }
    out << "Unsealed " << uSettings::describe(outcome.kind).in(ProgramText::English)
        << (outcome.key == SealKeyStrength::Rc4With40BitKey ? " (40-bit key of an older installation)" : "") << ".\n";
    return Success;
}

std::optional<int> positiveNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

int demoCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--")))
        return badUsage(err, QStringLiteral("demo needs a program folder."));
    DemoCatalogue::Options options;
    bool force = false;
    bool haveSeries = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &option = args[i];
        if (option == QLatin1String("--force")) {
            force = true;
            continue;
        }
        if ((option == QLatin1String("--series") || option == QLatin1String("--pictures")) && i + 1 < args.size()) {
            const std::optional<int> value = positiveNumber(args[++i]);
            if (!value)
                return badUsage(err, QStringLiteral("%1 takes a whole number, not '%2'.").arg(option, args[i]));
            (option == QLatin1String("--series") ? options.series : options.pictures) = *value;
            haveSeries = haveSeries || option == QLatin1String("--series");
            continue;
        }
        return badUsage(err, QStringLiteral("unknown option '%1'.").arg(option));
    }
    if (!haveSeries)
        return badUsage(err, QStringLiteral("demo needs --series N."));
    if (options.pictures > options.series)
        return badUsage(err, QStringLiteral("--pictures cannot exceed --series."));
    DemoCatalogue::writeSealedCatalogue(args[0], options, force);
    out << "Wrote " << options.series << " series (" << options.pictures << " with pictures) to " << args[0] << ".\n";
    return Success;
}

int initCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1)
        return badUsage(err, QStringLiteral("init takes a program folder."));
    const QStringList written = DemoCatalogue::initialiseProgramFolder(args[0]);
    if (!written.isEmpty())
        out << "Wrote " << written.join(QStringLiteral(" and ")) << " in " << args[0] << ".\n";
    return Success;
}

} // namespace

int runCli(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // The command line speaks English: the program's messages come from its tables in English.
    ProgramText::setTexts(&LanguageTables::programMessage);
    ProgramText::setLanguage(ProgramText::English);
    if (arguments.isEmpty())
        return badUsage(err, QStringLiteral("no command given."));
    const QString command = arguments[0];
    const QStringList rest = arguments.mid(1);
    try {
        if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
            out << usage();
            return Success;
        }
        if (command == QLatin1String("--version")) {
            out << "quindrelo-cli " << ProgramVersion::Text << '\n';
            return Success;
        }
        if (command == QLatin1String("seal") || command == QLatin1String("unseal"))
            return sealCommand(rest, command == QLatin1String("seal"), out, err);
        if (command == QLatin1String("demo"))
            return demoCommand(rest, out, err);
        if (command == QLatin1String("init"))
            return initCommand(rest, out, err);
        if (command == QLatin1String("import"))
            return importCommand(rest, out, err);
        if (const std::optional<int> exitCode = runCatalogueCliCommand(command, rest, out, err))
            return *exitCode;
        if (command.startsWith(QLatin1String("rtf-"))) {
            // The one RTF command that reads a file and writes another.
            if (command == QLatin1String("rtf-roundtrip") && rest.size() == 2 && sameFile(rest[0], rest[1]))
                return badUsage(err, QStringLiteral("the input and the output must be different files."));
            return runRtfCliCommand(command, rest, out, err);
        }
        if (command.startsWith(QLatin1String("update-")))
            return runUpdateCliCommand(command, rest, out, err);
    } catch (const UserError &error) {
        err << "quindrelo-cli: " << error.message() << '\n';
        return Failure;
    } catch (const std::exception &error) {
        err << "quindrelo-cli: " << error.what() << '\n';
        return Failure;
    }
    return badUsage(err, QStringLiteral("unknown command '%1'.").arg(command));
}
