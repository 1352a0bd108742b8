#include "app/ProgramLocation.h"

#include "platform/FileAccess.h"
#include "app/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    // forgen.dll last: its presence marks a completely seeded folder.
    QStringList files = templates.entryList(QDir::Files, QDir::Name);
    files.removeAll(FirstCatalogueFile);
    files << FirstCatalogueFile;
    for (const QString &file : files) {
        if (isFile(data.filePath(file)))
            continue;
        if (!copyWhole(templates.filePath(file), data.filePath(file)))
            return ProgramText("TemplateNotCopied",
                               {ProgramText::verbatim(file), ProgramText::path(dataFolder)});
    }
    platform::syncFolder(dataFolder);
    return std::nullopt;
}
