#include "cli/CatalogueCliCommands.h"

#include "data/CatalogueService.h"
#include "lang/LanguageDispatcher.h"

#include "rtf/RtfReader.h"

#include <QTextStream>

namespace {

constexpr int Success = 0;
constexpr int Failure = 1;
constexpr int BadUsage = 2;

int backupsCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "quindrelo-cli: backups takes a program folder.\n";
        return BadUsage;
    }
    const QList<backups::Backup> found = CatalogueService(args[0]).backups();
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
    CatalogueService(args[0]).restore(args[1]);
    out << "Restored the backup " << args[1] << "; the catalogue it replaced is the newest backup.\n";
    return Success;
}

int exportCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() < 3 || args[0].startsWith(QLatin1String("--")) || args[1].startsWith(QLatin1String("--"))) {
        err << "quindrelo-cli: export takes a program folder, a target file and --csv or --json.\n";
        return BadUsage;
    }
    CatalogueExport::Options options;
    int formats = 0;
    for (const QString &option : args.mid(2)) {
        if (option == QLatin1String("--csv") || option == QLatin1String("--json")) {
            options.format = option == QLatin1String("--csv") ? CatalogueExport::Format::Csv : CatalogueExport::Format::Json;
            ++formats;
        } else if (option == QLatin1String("--bom")) {
            options.byteOrderMark = true;
        } else if (option == QLatin1String("--pictures")) {
            options.pictures = true;
        } else if (option == QLatin1String("--synopses")) {
            options.synopses = true;
        } else {
            err << "quindrelo-cli: unknown option '" << option << "'.\n";
            return BadUsage;
        }
    }
    if (formats != 1) {
        err << "quindrelo-cli: export takes one of --csv and --json.\n";
        return BadUsage;
    }
    options.synopsisText = [](const QByteArray &rtf) { return rtfToPlainText(rtf); };
    const int written = CatalogueService(args[0]).exportTo(args[1], options);
    out << "Exported " << written << " series to " << args[1] << ".\n";
    return Success;
}

int importCommand(const QString &command, const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() < 2 || args[0].startsWith(QLatin1String("--")) || args[1].startsWith(QLatin1String("--"))) {
        err << "quindrelo-cli: " << command << " takes a program folder and a file.\n";
        return BadUsage;
    }
    CatalogueImport::Options options;
    options.format = command == QLatin1String("import-json") ? CatalogueImport::Format::Json : CatalogueImport::Format::Csv;
    for (const QString &option : args.mid(2)) {
        if (option == QLatin1String("--skip-bad-rows")) {
            options.skipBadRows = true;
        } else if (option == QLatin1String("--replace")) {
            options.replaceExisting = true;
        } else {
            err << "quindrelo-cli: unknown option '" << option << "'.\n";
            return BadUsage;
        }
    }
    const CatalogueImport::Report report = CatalogueService(args[0]).importFile(args[1], options);
    for (const CatalogueImport::Refusal &refusal : std::as_const(report.refused))
        err << "refused " << refusal.text(LanguageDispatcher::English) << '\n';
    if (!report.written) {
        err << "quindrelo-cli: nothing was imported; --skip-bad-rows adds the other rows.\n";
        return Failure;
    }
    out << "Imported " << report.added << " series";
    if (!report.refused.isEmpty())
        out << ", refused " << report.refused.size();
    out << ".\n";
    return Success;
}

} // namespace

QString catalogueCliUsage()
{
    return QStringLiteral("  export PROGRAM_FOLDER OUT (--csv|--json) [--bom] [--pictures] [--synopses]\n"
                          "      Writes every series of the sealed catalogue to OUT: CSV (RFC 4180, UTF-8; --bom for\n"
                          "      spreadsheets) or JSON. Pictures and synopses go beside OUT as <PK>.bmp and <PK>.rtf.\n"
                          "  import-csv|import-json PROGRAM_FOLDER FILE [--skip-bad-rows] [--replace]\n"
                          "      Adds the series of an exported file, every value checked; one bad row adds nothing\n"
                          "      unless --skip-bad-rows. A series whose number exists is replaced only with --replace.\n"
                          "  backups PROGRAM_FOLDER\n"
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
    if (command == QLatin1String("export"))
        return exportCommand(args, out, err);
    if (command == QLatin1String("import-csv") || command == QLatin1String("import-json"))
        return importCommand(command, args, out, err);
    return std::nullopt;
}
