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

// The paths of a program folder that holds a sealed catalogue. Throws UserError for a folder
// that does not exist or lacks one of the catalogue's files: these commands make none.
uSettings::ProgramPaths catalogueFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        throw UserError(QStringLiteral("The folder '%1' does not exist.").arg(QDir::toNativeSeparators(folder)));
    if (!info.isDir())
        throw UserError(QStringLiteral("'%1' is not a folder.").arg(QDir::toNativeSeparators(folder)));
    const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(folder);
    for (const QString &file : {paths.SeriesDllPath, paths.ForgenDllPath}) {
        if (!QFileInfo(file).isFile())
            throw UserError(QStringLiteral("The folder '%1' holds no catalogue: %2 is missing (quindrelo-cli init makes one).")
                                .arg(QDir::toNativeSeparators(folder), QFileInfo(file).fileName()));
    }
    return paths;
}

ExitCode backupsCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    const QString folder = line.positionalArguments().at(0);
    const QList<backups::Backup> found = backups::list(catalogueFolder(folder));
    if (found.isEmpty())
        out << "No backups in " << folder << ".\n";
    for (const backups::Backup &backup : found)
        out << backup.name << '\t' << backup.bytes << " bytes\n";
    return ExitCode::Success;
}

ExitCode restoreCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    const QStringList args = line.positionalArguments();
    backups::restore(catalogueFolder(args[0]), args[1], QDateTime::currentDateTime());
    out << "Restored the backup " << args[1] << "; the catalogue it replaced is the newest backup.\n";
    return ExitCode::Success;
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
        const uSettings::ProgramPaths paths = catalogueFolder(programFolder);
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

ExitCode exportCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &)
{
    const QStringList args = line.positionalArguments();
    const bool csv = line.isSet(QStringLiteral("csv"));
    if (csv == line.isSet(QStringLiteral("json")))
        throw UsageError(QStringLiteral("export takes one of --csv and --json."));
    CatalogueExport::Options options;
    options.format = csv ? CatalogueExport::Format::Csv : CatalogueExport::Format::Json;
    options.byteOrderMark = line.isSet(QStringLiteral("bom"));
    options.pictures = line.isSet(QStringLiteral("pictures"));
    options.synopses = line.isSet(QStringLiteral("synopses"));
    const uSettings::ProgramPaths paths = catalogueFolder(args[0]);
    // Not even --force writes over the files that hold the catalogue and its settings.
    for (const QString &kept : {paths.SeriesDllPath, paths.ForgenDllPath, paths.SettingsIniPath}) {
        if (sameFile(args[1], kept))
            throw UserError(QStringLiteral("'%1' is a file of the catalogue itself: export to another file.")
                                .arg(QDir::toNativeSeparators(args[1])));
    }
    if (!line.isSet(QStringLiteral("force")) && QFileInfo::exists(args[1]))
        throw UserError(QStringLiteral("'%1' exists already; use --force to replace it.").arg(QDir::toNativeSeparators(args[1])));
    options.synopsisText = [](const QByteArray &rtf) { return rtfToPlainText(rtf); };
    int written = 0;
    {
        UnsealedCatalogue catalogue(args[0]);
        written = CatalogueExport::write(catalogue.m_series.database(), catalogue.m_forgen.database(), args[1], options);
        catalogue.m_series.close();
        catalogue.m_forgen.close();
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
    if (options.replaceExisting && options.renumberExisting)
        throw UsageError(QStringLiteral("--replace and --renumber exclude each other."));
    const uSettings::ProgramPaths paths = catalogueFolder(args[0]);
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("The file '%1' cannot be read: %2.").arg(args[1], file.errorString()));
    const QByteArray data = file.readAll();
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
        return ExitCode::Failure;
    }
    out << "Imported " << report.added << " series";
    if (!report.refused.isEmpty())
        out << ", refused " << report.refused.size();
    out << ".\n";
    return ExitCode::Success;
}

CliCommand importFileCommand(const QString &name, CatalogueImport::Format format, const QString &fileDescription)
{
    return {name,
            QStringLiteral("PROGRAM_FOLDER FILE [--skip-bad-rows] [--replace|--renumber]"),
            QStringLiteral("Adds the series of an exported file, every value checked; one bad row adds nothing unless\n"
                           "--skip-bad-rows. A series whose number exists is refused, replaced with --replace or added\n"
                           "under a new number with --renumber. Not while the program runs on the folder."),
            {{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder whose catalogue receives the series")},
             {QStringLiteral("FILE"), fileDescription}},
            {{{QStringLiteral("skip-bad-rows")}, QStringLiteral("Adds the good rows of a file with bad ones.")},
             {{QStringLiteral("replace")}, QStringLiteral("Replaces a series whose number exists already.")},
             {{QStringLiteral("renumber")}, QStringLiteral("Adds a series whose number exists already under a new number.")}},
            [format](const QCommandLineParser &line, QTextStream &out, QTextStream &err) {
                return importCommand(line, format, out, err);
            }};
}

} // namespace

QList<CliCommand> catalogueCliCommands()
{
    const CliArgument programFolder{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder whose catalogue is read")};
    return {
        {QStringLiteral("export"),
         QStringLiteral("PROGRAM_FOLDER OUT (--csv|--json) [--bom] [--pictures] [--synopses] [--force]"),
         QStringLiteral("Writes every series of the sealed catalogue to OUT: CSV (RFC 4180, UTF-8; --bom for\n"
                        "spreadsheets) or JSON. Pictures and synopses go beside OUT as <PK>.bmp and <PK>.rtf.\n"
                        "Existing files are replaced only with --force."),
         {programFolder, {QStringLiteral("OUT"), QStringLiteral("the file to write")}},
         {{{QStringLiteral("csv")}, QStringLiteral("Writes CSV.")},
          {{QStringLiteral("json")}, QStringLiteral("Writes JSON.")},
          {{QStringLiteral("bom")}, QStringLiteral("Starts a CSV file with a byte order mark, for spreadsheets.")},
          {{QStringLiteral("pictures")}, QStringLiteral("Writes the pictures beside OUT as <PK>.bmp.")},
          {{QStringLiteral("synopses")}, QStringLiteral("Writes the synopses beside OUT as <PK>.rtf, their text in the file.")},
          {{QStringLiteral("force")}, QStringLiteral("Replaces files that exist already.")}},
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
         QStringLiteral("PROGRAM_FOLDER BACKUP"),
         QStringLiteral("Puts a backup back as the catalogue (not while the program runs); the catalogue\n"
                        "it replaces becomes a backup."),
         {{QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder whose catalogue is replaced")},
          {QStringLiteral("BACKUP"), QStringLiteral("the name of a backup, as quindrelo-cli backups lists it")}},
         {},
         restoreCommand},
    };
}
