/*
 * Turns a build's program folder into a release folder and a signed description of it.
 * publishRelease loads the signing key first, so a bad key fails before anything is copied. It
 * then copies each chosen program file and cabinet into the release subfolder and hashes the copy
 * with announceFile or announceCabinet. Notes are read with readNote, and the description is
 * serialised with toText and parsed back with parseDescription. The signed text is written only
 * when that round trip succeeds; files already copied stay in place either way.
 */
#include "update/ReleasePublisher.h"

#include "update/Cabinet.h"
#include "update/DescriptionSignature.h"
#include "update/ProgramFiles.h"
#include "update/UpdateError.h"

#include "app/DurableFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace update {

namespace {

// Lists the folder's executable regular files in name order, leaving out every name that
// refusedProgramFileName rejects; publishRelease uses this only when the request names no files.
QStringList executablesOf(const QString &folder)
{
    QStringList names;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Executable | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (refusedProgramFileName(entry.fileName()).isEmpty())
            names << entry.fileName();
    }
    return names;
}

void copyInto(const QString &source, const QString &target)
{
    // Creates the target's parent folders first, so that a name with a subfolder, such as
    // "sub/a.dll", lands at the same relative place in the release.
    QDir().mkpath(QFileInfo(target).absolutePath());
    durable::copyFile(source, target);
}

// Reads a note as UTF-8, removes every CR and the trailing empty lines, and refuses any line
// starting with '['. In the description such a line would open a new section instead of continuing
// the text.
QString readNote(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(ProgramText("FileNotRead", {ProgramText::path(path), ProgramText::verbatim(file.errorString())}));
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The parser's finishText drops trailing empty lines too, so trimming here keeps the written
    // text equal to what parses back; "Fixes\n\n" becomes "Fixes".
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        if (line.startsWith(QLatin1Char('[')))
            throw UpdateError(ProgramText("NoteLineStartsSection", {ProgramText::path(path)}));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Hashes the whole file with SHA-256 and only then compares its size with MaximumFileSize. Either
// a read failure or an oversized file throws UpdateError.
AnnouncedFile announceFile(const QString &path, const QString &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(ProgramText("FileNotRead", {ProgramText::path(path), ProgramText::verbatim(file.errorString())}));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData returns false when reading the open device fails partway; the device's error string
    // is then reported.
    if (!hash.addData(&file))
        throw UpdateError(ProgramText("FileNotRead", {ProgramText::path(path), ProgramText::verbatim(file.errorString())}));
    if (file.size() > MaximumFileSize)
        throw UpdateError(ProgramText("FileTooLargeForUpdate", {ProgramText::path(path)}));
    return AnnouncedFile{name, file.size(), hash.result()};
}

UpdateDescription publishRelease(const PublishRequest &request)
{
    const SigningKey key(request.keyPath);
    UpdateDescription description;
    // An empty version means this build's own version; either way the text must parse as a
    // VersionNumber, or publishing stops before any copy.
    const QString versionText = request.version.isEmpty() ? VersionNumber::running().toString() : request.version;
    const std::optional<VersionNumber> version = VersionNumber::parse(versionText);
    if (!version)
        throw UpdateError(ProgramText("VersionNotFourNumbers", {ProgramText::verbatim(versionText)}));
    description.version = *version;
    const QDateTime now = QDateTime::currentDateTime();
    // These formats are the ones isValidDate and isValidTime demand when the description is parsed
    // back.
    description.date = request.date.isEmpty() ? now.toString(QStringLiteral("dd/MM/yyyy")) : request.date;
    description.time = request.time.isEmpty() ? now.toString(QStringLiteral("hh:mm")) : request.time;

    const QDir program(request.programFolder);
    const QDir release(QDir(request.releaseFolder).filePath(ReleaseSubfolder));
    if (!QDir().mkpath(release.path()))
        throw UpdateError(ProgramText("ReleaseFolderNotCreated", {ProgramText::path(release.path())}));

    const QStringList files = request.files.isEmpty() ? executablesOf(request.programFolder) : request.files;
    for (const QString &name : files) {
        // Names given in the request are checked here; names from executablesOf were already
        // filtered by the same test.
        if (const ProgramText why = refusedProgramFileName(name); !why.isEmpty())
            throw UpdateError(ProgramText("FileNotPublishable", {ProgramText::verbatim(name), why}));
        copyInto(program.filePath(name), release.filePath(name));
        // The digest is taken from the copy in the release folder, which is the file the server
        // will serve.
        AnnouncedFile file = announceFile(release.filePath(name), name);
        // The executable flag comes from the source file in the program folder.
        file.executable = QFileInfo(program.filePath(name)).isExecutable();
        description.files << file;
    }
    for (const QString &path : request.cabinets) {
        // Only the file name is kept, so two cabinet paths ending in the same name overwrite one
        // copy. The round-trip parse then refuses the description with DescriptionCabinetTwice.
        const QString name = QFileInfo(path).fileName();
        copyInto(path, release.filePath(name));
        description.cabinets << announceCabinet(release.filePath(name), name);
    }
    description.deletions = request.deletions;
    if (!request.notesFolder.isEmpty()) {
        const QDir notes(request.notesFolder);
        for (const QString &code : languageCodes()) {
            if (QFileInfo::exists(notes.filePath(QStringLiteral("whatsnew%1.txt").arg(code))))
                description.whatsNew.insert(code, readNote(notes.filePath(QStringLiteral("whatsnew%1.txt").arg(code))));
            if (QFileInfo::exists(notes.filePath(QStringLiteral("eula%1.txt").arg(code))))
                description.eula.insert(code, readNote(notes.filePath(QStringLiteral("eula%1.txt").arg(code))));
        }
    }

    // What the program will read must parse back to what was meant.
    const QByteArray body = description.toText();
    // Parsing back catches anything the reader would refuse, such as a duplicate name, too many
    // files or a refused deletion, before a signed description exists.
    const ParsedDescription check = parseDescription(body);
    if (!check.description)
        throw UpdateError(ProgramText("ReleaseNotPublishable", {check.error}));
    // The signature covers exactly the bytes that were just parsed back.
    durable::writeFile(release.filePath(DescriptionFileName), key.signedText(body));
    // Returns the parsed form, which is the description as the program will read it.
    return *check.description;
}

} // namespace update
