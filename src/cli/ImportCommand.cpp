#include "cli/ImportCommand.h"

#include "app/uSettings.h"
#include "data/DatabaseConnection.h"
#include "data/access/AccessImport.h"
#include "platform/FolderLock.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace uSettings;

namespace {

QString plainName(PairId id)
{
    return id == PairId::Forgen ? QStringLiteral("forgen.mdb") : QStringLiteral("series.mdb");
}

// The plain database of one pair in the old folder, unsealed into the scratch folder when sealed.
QString plainSource(const QString &oldFolder, PairId id, const QDir &scratch)
{
    const SealedPair old = pair(ProgramPaths::forFolder(oldFolder), id);
    const QString plainInOld = QDir(oldFolder).filePath(plainName(id));
    if (QFileInfo(old.sealed).isFile()) {
        const QString unsealed = scratch.filePath(QStringLiteral("old-") + plainName(id));
        unsealRecognised(old.sealed, unsealed, old.passPhrase, true);
        return unsealed;
    }
    if (QFileInfo(plainInOld).isFile())
        return plainInOld;
    throw UserError(QStringLiteral("The folder '%1' holds neither '%2' nor '%3'.")
                        .arg(QDir::toNativeSeparators(oldFolder), QFileInfo(old.sealed).fileName(), plainName(id)));
}

PlainKind kindOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("The file '%1' cannot be read: %2.").arg(QDir::toNativeSeparators(path), file.errorString()));
    return recognisePlain(file.read(100));
}

// How many series the program folder's catalogue holds; nothing when there is none.
std::optional<qint64> seriesInProgramFolder(const ProgramPaths &paths, const QDir &scratch)
{
    if (!QFileInfo::exists(paths.SeriesDllPath))
        return std::nullopt;
    const QString plain = scratch.filePath(QStringLiteral("current-series.mdb"));
    unsealRecognised(paths.SeriesDllPath, plain, SeriesPassPhrase, true);
    if (kindOf(plain) != PlainKind::SQLite)
        return -1; // an Access catalogue still waiting for its conversion
    DatabaseConnection connection(QStringLiteral("import:current"));
    connection.open(plain);
    QSqlQuery count(connection.database());
    if (!count.exec(QStringLiteral("SELECT count(*) FROM serie")) || !count.next())
        return -1;
    return count.value(0).toLongLong();
}

ExitCode importCommand(const QCommandLineParser &line, QTextStream &out, QTextStream &err)
{
    const bool force = line.isSet(QStringLiteral("force"));
    const QString oldFolder = line.positionalArguments().at(0);
    const QString programFolder = line.positionalArguments().at(1);
    if (!QFileInfo(oldFolder).isDir())
        throw UserError(QStringLiteral("The folder '%1' does not exist.").arg(QDir::toNativeSeparators(oldFolder)));
    if (!QDir().mkpath(programFolder))
        throw UserError(QStringLiteral("The folder '%1' cannot be created.").arg(QDir::toNativeSeparators(programFolder)));
    const ProgramPaths paths = ProgramPaths::forFolder(programFolder);
    // A run would seal its own catalogue over the imported one when it ends.
    const platform::FolderLock lock(paths.ProgramPath);
    if (lock.state() == platform::FolderLock::State::Taken)
        throw UserError(QStringLiteral("Quindrelo is running from '%1'; close it first.").arg(QDir::toNativeSeparators(programFolder)));

    // Inside the program folder, so that sealing renames within one file system.
    QTemporaryDir scratchFolder(QDir(programFolder).filePath(QStringLiteral(".import-XXXXXX")));
    if (!scratchFolder.isValid())
        throw UserError(QStringLiteral("No scratch folder can be made in '%1'.").arg(QDir::toNativeSeparators(programFolder)));
    const QDir scratch(scratchFolder.path());

    if (!force) {
        const std::optional<qint64> existing = seriesInProgramFolder(paths, scratch);
        if (existing && *existing != 0) {
            err << "quindrelo-cli: '" << QDir::toNativeSeparators(programFolder)
                << "' holds a catalogue already; use --force to replace it (the current files are kept as .bak).\n";
            return ExitCode::Failure;
        }
    }

    AccessImport::Report report;
    QList<SealedPair> converted;
    for (const PairId id : {PairId::Forgen, PairId::Series}) {
        const QString source = plainSource(oldFolder, id, scratch);
        const QString target = scratch.filePath(QStringLiteral("new-") + plainName(id));
        switch (kindOf(source)) {
        case PlainKind::AccessJet:
            AccessImport::importDatabase(id, source, target, report);
            break;
        case PlainKind::SQLite: // already of this version: taken as it is
            if (!QFile::copy(source, target))
                throw UserError(QStringLiteral("The file '%1' cannot be copied.").arg(QDir::toNativeSeparators(source)));
            out << "'" << QDir::toNativeSeparators(source) << "' is of this version already; taken as it is.\n";
            break;
        default:
            throw UserError(QStringLiteral("The file '%1' is neither an Access database nor a catalogue database.")
                                .arg(QDir::toNativeSeparators(source)));
        }
        SealedPair files = pair(paths, id);
        files.plain = target;
        converted << files;
    }
    // Only when both are ready is anything in the program folder replaced.
    QStringList backups;
    for (const SealedPair &files : converted) {
        const QString backup = sealKeepingBackup(files);
        if (!backup.isEmpty())
            backups << QFileInfo(backup).fileName();
    }
    const SealedPair oldSettings = pair(ProgramPaths::forFolder(oldFolder), PairId::Settings);
    if (QFileInfo(oldSettings.sealed).isFile() && !QFileInfo::exists(paths.SettingsIniPath)) {
        const QString settings = scratch.filePath(QStringLiteral("DaZoveri.dat"));
        unsealRecognised(oldSettings.sealed, settings, SettingsPassPhrase, false);
        CryptFile(settings, paths.SettingsIniPath, SettingsPassPhrase, true);
        out << "Took the settings (language, window position, sort order) from DaZoveri.ini.\n";
    }

    out << AccessImport::summary(report);
    if (!report.skipped.isEmpty())
        out << "The skipped values stay in the files of '" << QDir::toNativeSeparators(oldFolder) << "'.\n";
    if (!backups.isEmpty())
        out << "The previous files were kept as " << backups.join(QStringLiteral(" and ")) << ".\n";
    return ExitCode::Success;
}

} // namespace


CliCommand importCliCommand()
{
    return {QStringLiteral("import"),
            QStringLiteral("OLD_FOLDER PROGRAM_FOLDER [--force]"),
            QStringLiteral("Brings the catalogue of an earlier installation (its Access files, sealed with either key or\n"
                           "plain .mdb files) into the program folder. A catalogue with series is replaced only with\n"
                           "--force, and kept as .bak. The program folder is made when missing."),
            {{QStringLiteral("OLD_FOLDER"), QStringLiteral("the earlier installation's folder (series.dll and forgen.dll, or .mdb files)")},
             {QStringLiteral("PROGRAM_FOLDER"), QStringLiteral("the program folder that receives the catalogue")}},
            {{{QStringLiteral("force")}, QStringLiteral("Replaces a catalogue that holds series (kept as .bak).")}},
            importCommand};
}
