#include "cli/CatalogueCliCommands.h"

#include "app/CatalogueBackups.h"
#include "app/uSettings.h"
#include "data/CatalogueExport.h"
#include "data/CatalogueImport.h"
#include "platform/FolderLock.h"
#include "data/DatabaseConnection.h"
#include "lang/LanguageDispatcher.h"

#include "rtf/RtfReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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

// The plain databases of a program folder's sealed catalogue, unsealed into a scratch folder for
// as long as the object lives.
class UnsealedCatalogue
{
public:
    explicit UnsealedCatalogue(const QString &programFolder)
        : m_series(QStringLiteral("export:series"))
        , m_forgen(QStringLiteral("export:forgen"))
    {
        if (!m_scratch.isValid())
            throw UserError(QStringLiteral("No scratch folder can be made."));
        const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(programFolder);
        const std::pair<DatabaseConnection *, uSettings::PairId> files[] = {
            {&m_series, uSettings::PairId::Series}, {&m_forgen, uSettings::PairId::Forgen}};
        for (const auto &[connection, id] : files) {
            const uSettings::SealedPair pair = uSettings::pair(paths, id);
            const QString plain = QDir(m_scratch.path()).filePath(QFileInfo(pair.plain).fileName());
            uSettings::unsealRecognised(pair.sealed, plain, pair.passPhrase, true);
            connection->open(plain);
        }
    }

private:
    QTemporaryDir m_scratch; // first made, last removed

public:
    DatabaseConnection m_series;
    DatabaseConnection m_forgen;
};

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
    int written = 0;
    {
        UnsealedCatalogue catalogue(args[0]);
        written = CatalogueExport::write(catalogue.m_series.database(), catalogue.m_forgen.database(), args[1], options);
        catalogue.m_series.close();
        catalogue.m_forgen.close();
    }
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
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("The file '%1' cannot be read: %2.").arg(args[1], file.errorString()));
    const QByteArray data = file.readAll();
    const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(args[0]);
    platform::FolderLock lock(paths.ProgramPath);
    if (lock.state() == platform::FolderLock::State::Taken)
        throw UserError(QStringLiteral("The program is running on '%1': end it before importing.").arg(args[0]));
    CatalogueImport::Report report;
    QString plainSeries;
    {
        UnsealedCatalogue catalogue(args[0]);
        report = CatalogueImport::import(catalogue.m_series.database(), catalogue.m_forgen.database(), data, options);
        plainSeries = catalogue.m_series.path();
        catalogue.m_series.close();
        catalogue.m_forgen.close();
        if (report.written)
            uSettings::CryptFile(plainSeries, paths.SeriesDllPath, uSettings::SeriesPassPhrase, true);
    }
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
