#include "app/ProgramLocation.h"

#include "platform/FileAccess.h"
#include "app/SettingsFile.h"
#include "app/UserError.h"
#include "app/WorkFolder.h"
#include "app/uSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

const QString FirstCatalogueFile = QStringLiteral("forgen.dll");
const QString DataFolderName = QStringLiteral("Quindrelo");

bool isFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// Copies a template file into the data folder whole or not at all, readable by its owner only.
bool copyWhole(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) != in.size())
        return false;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return out.commit();
}

// A new user's settings, sealed as the end of a run seals them: without them the first start
// would greet the user with the notice of a lost settings file.
std::optional<ProgramText> seedSettings(const QString &dataFolder)
{
    const QString sealed = uSettings::ProgramPaths::forFolder(dataFolder).SettingsIniPath;
    if (QFileInfo(sealed).exists() || QFileInfo(sealed).isSymLink())
        return std::nullopt;
    const QTemporaryDir scratch(QDir(dataFolder).filePath(QStringLiteral("seed-XXXXXX")));
    if (!scratch.isValid())
        return ProgramText("DataFolderNotCreated", {ProgramText::path(dataFolder)});
    try {
        const QString plain = scratch.filePath(QFileInfo(sealed).fileName());
        SaveDefaultSettings(plain);
        uSettings::CryptFile(plain, sealed, uSettings::SettingsPassPhrase, true);
    } catch (const UserError &error) {
        return error.text();
    }
    QFile::setPermissions(sealed, QFile::ReadOwner | QFile::WriteOwner);
    return std::nullopt;
}

} // namespace

QString ProgramLocation::userDataHome()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString ProgramLocation::templateFolderFor(const QString &executableFolder)
{
    return QDir::cleanPath(QDir(executableFolder).absoluteFilePath(QStringLiteral(QUINDRELO_TEMPLATE_FROM_BIN)));
}

ProgramLocation ProgramLocation::forExecutable(const QString &executableFolder, const QString &userDataHome)
{
    ProgramLocation location;
    location.executableFolder = QDir(executableFolder).absolutePath();
    location.dataFolder = location.executableFolder;
    if (isFile(QDir(executableFolder).filePath(FirstCatalogueFile)))
        return location;
    const QString templates = templateFolderFor(executableFolder);
    // Without a template either, the folder stays the program folder, whose start then says
    // which file is missing.
    if (!isFile(QDir(templates).filePath(FirstCatalogueFile)))
        return location;
    location.kind = Kind::Installed;
    location.templateFolder = templates;
    location.dataFolder =
        QDir(userDataHome.isEmpty() ? ProgramLocation::userDataHome() : userDataHome).filePath(DataFolderName);
    return location;
}

std::optional<ProgramText> ProgramLocation::prepare() const
{
    if (!isInstalled())
        return std::nullopt;
    if (!workfolder::prepare(dataFolder))
        return ProgramText("DataFolderNotCreated", {ProgramText::path(dataFolder)});
    // Seeding only a folder without a catalogue: a user's series.dll that went missing is
    // reported by the start, never silently replaced by an empty one.
    const QDir data(dataFolder);
    if (isFile(data.filePath(FirstCatalogueFile)))
        return std::nullopt;
    const QDir templates(templateFolder);
    // forgen.dll last: its presence marks a completely seeded folder. The settings come just
    // before it, after any the template brings.
    QStringList files = templates.entryList(QDir::Files, QDir::Name);
    files.removeAll(FirstCatalogueFile);
    files << FirstCatalogueFile;
    for (const QString &file : files) {
        if (file == FirstCatalogueFile) {
            if (std::optional<ProgramText> problem = seedSettings(dataFolder))
                return problem;
        }
        if (isFile(data.filePath(file)))
            continue;
        if (!copyWhole(templates.filePath(file), data.filePath(file)))
            return ProgramText("TemplateNotCopied",
                               {ProgramText::verbatim(file), ProgramText::path(dataFolder)});
    }
    platform::syncFolder(dataFolder);
    return std::nullopt;
}
