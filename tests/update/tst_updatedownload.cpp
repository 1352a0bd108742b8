// The update from server to program folder, at the level of the update library: the check, the
// downloads with their checks, the cabinets, and the replacement with its roll-back, against a
// real HTTP server on loopback serving a release made by the publish command.

#include "LoopbackHttpServer.h"
#include "UpdateFixtures.h"

#include "lang/LanguageTables.h"
#include "update/Cabinet.h"
#include "update/DescriptionSignature.h"
#include "update/FileReplacement.h"
#include "update/ProgramFiles.h"
#include "update/ReleasePublisher.h"
#include "update/TrustedSettings.h"
#include "update/UpdateSession.h"
#include "update/UpdateDownload.h"
#include "update/UpdateError.h"
#include "update/UpdateLog.h"
#include "update/WebUpdate.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

#include <functional>

using namespace update;
using updatetest::writeFile;

namespace {

using Snapshot = QMap<QString, QByteArray>;

// The files of a program folder by name.
Snapshot snapshot(const QString &folder)
{
    Snapshot files;
    // Hidden files count and subfolders are walked, so "backups/series-1.dll" is included;
    // comparing two snapshots therefore catches any file that was added, removed or changed
    // anywhere under the folder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are paths relative to the folder with '/' separators, such as
        // "backups/series-1.dll", the same form the tests use when they look files up.
        const QString name = QDir(folder).relativeFilePath(path);
        // The log and the staging folder are the update's own, not the program's.
        if (name == QLatin1String("WUPDATE.LOG") || name.startsWith(StagingFolderName + QLatin1Char('/')))
            continue;
        // The content is stored, not only the name, so a single changed byte makes two snapshots
        // compare unequal.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(name, file.readAll());
    }
    return files;
}

// A tar archive (which, unlike a cabinet, can hold links) of a plain file "quindrelo", a
// symbolic link "lang" to /etc, a hard link "readme.txt" to "quindrelo", a folder and a device.
QByteArray tarWithLinks()
{
    // The archive is written into this fixed 64 KiB buffer; libarchive reports the bytes it used
    // in "used", and the buffer is cut to that count at the end.
    QByteArray bytes(64 * 1024, '\0');
    size_t used = 0;
    archive *writer = archive_write_new();
    // A tar format is used because, unlike a cabinet, it can record symbolic links, hard links,
    // folders and devices as entry types.
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_memory(writer, bytes.data(), size_t(bytes.size()), &used);
    // Only a plain file that is not a hard link carries data (the four bytes "evil"); every other
    // entry is written with size 0, since a hard link's data is its target's and links, folders
    // and devices have none.
    const auto add = [writer](const char *name, mode_t type, const char *symlink, const char *hardlink) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, name);
        archive_entry_set_filetype(entry, type);
        archive_entry_set_perm(entry, 0644);
        // For example, "quindrelo" gets size 4, while "readme.txt" (a hard link) and "lang" (a
        // symbolic link) get size 0.
        archive_entry_set_size(entry, type == AE_IFREG && !hardlink ? 4 : 0);
        if (symlink)
            archive_entry_set_symlink(entry, symlink);
        if (hardlink)
            archive_entry_set_hardlink(entry, hardlink);
        archive_write_header(writer, entry);
        if (type == AE_IFREG && !hardlink)
            archive_write_data(writer, "evil", 4);
        archive_entry_free(entry);
    };
    // "quindrelo" comes first because the hard link "readme.txt" below names it as its target.
    add("quindrelo", AE_IFREG, nullptr, nullptr);
    add("lang", AE_IFLNK, "/etc", nullptr);
    add("readme.txt", AE_IFREG, nullptr, "quindrelo");
    // The reader in linksAndOtherNonFilesAreRefusedAsEntries reports this folder as "bin/", with a
    // trailing slash.
    add("bin", AE_IFDIR, nullptr, nullptr);
    add("console", AE_IFCHR, nullptr, nullptr);
    archive_write_close(writer);
    archive_write_free(writer);
    // Without this cut the result would carry the unused, zero-filled rest of the buffer.
    bytes.truncate(qsizetype(used));
    return bytes;
}

// Returns a file's bytes; used to compare staged and installed files with the build and to edit
// the served description in place.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A program folder at 1.0.0.0 with its catalogue, a build of 1.0.1.0 published to a release
// folder (two program files and a cabinet holding the third), and the server that serves it.
struct Release
{
    // Every folder below lives in this temporary folder, so it is all removed when the Release is
    // destroyed.
    QTemporaryDir dir;
    updatetest::KeyPair key;
    QString program, build, release, inf;
    std::unique_ptr<LoopbackHttpServer> server;
    WebUpdate settings;

    explicit Release(const QString &version = QStringLiteral("1.0.1.0"))
    {
        key = updatetest::makeKeyPair(dir.path());
        program = dir.filePath(QStringLiteral("program"));
        build = dir.filePath(QStringLiteral("build"));
        release = dir.filePath(QStringLiteral("release"));
        // The signed description that publishRelease writes; the tests read it, tamper with it or
        // re-sign it here.
        inf = release + QStringLiteral("/wuQuindrelo/Quindrelo.INF");
        // Each executable exists twice: a short "old …" copy in the program folder and a "new …"
        // copy padded with 5000 bytes in the build. The owner-execute bit is set on both so a
        // later test can check that the replaced file is still executable.
        for (const char *name : {"quindrelo", "quindrelo-cli"}) {
            for (const QString &path : {writeFile(program + QLatin1Char('/') + QLatin1String(name), QByteArray("old ") + name),
                                        writeFile(build + QLatin1Char('/') + QLatin1String(name),
                                                  QByteArray("new ") + name + QByteArray(5000, 'x'))})
                QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        }
        // These four files are the user's data; no update may touch them, and the tests compare
        // them before and after.
        writeFile(program + QStringLiteral("/series.dll"), "the user's catalogue");
        writeFile(program + QStringLiteral("/forgen.dll"), "the user's vocabularies");
        writeFile(program + QStringLiteral("/DaZoveri.ini"), "the user's settings");
        writeFile(program + QStringLiteral("/backups/series-1.dll"), "a backup of the user's catalogue");
        // The cabinet holds one file, "quindrelo-updater", which the program folder does not yet
        // have, so a successful update adds exactly one file.
        const QString cabinetFiles = dir.filePath(QStringLiteral("cabinet"));
        writeFile(cabinetFiles + QStringLiteral("/quindrelo-updater"), "new updater");
        const QString cabinet = dir.filePath(QStringLiteral("extras.cab"));
        // makeCabinet returns an error text, empty on success; without the cabinet no test can
        // run, hence qFatal.
        const QString made = updatetest::makeCabinet(cabinet, cabinetFiles, {QStringLiteral("quindrelo-updater")});
        if (!made.isEmpty())
            qFatal("gcab: %s", qPrintable(made));

        PublishRequest request;
        request.programFolder = build;
        request.releaseFolder = release;
        request.keyPath = key.privateKeyPath;
        request.version = version;
        // Files are named relative to the build folder, while cabinets are given by their full
        // path.
        request.files = QStringList{QStringLiteral("quindrelo"), QStringLiteral("quindrelo-cli")};
        request.cabinets = QStringList{cabinet};
        publishRelease(request);

        // The server serves the release folder; if it gets no loopback port the whole run stops.
        server = std::make_unique<LoopbackHttpServer>(release);
        if (!server->begin())
            qFatal("no loopback port");
        // The session's settings point at the description's path on this server; fault cases
        // change this URL or the time-out afterwards.
        settings.URL = server->url(DescriptionPath);
        settings.TimeoutMs = 1500;
    }

    QString released(const QString &name) const { return release + QStringLiteral("/wuQuindrelo/") + name; }

    // Re-signs the description after a change, as a maker's compromised build would be.
    void resign(const std::function<void(UpdateDescription &)> &change)
    {
        // Reads and verifies the current description, lets the caller change it, then signs the
        // new text with the private key, so the signature holds and only the content checks can
        // refuse the change.
        UpdateDescription description = *verifyDescription(readAll(inf), key.publicKey).description;
        change(description);
        writeFile(inf, SigningKey(key.privateKeyPath).signedText(description.toText()));
    }

    // Puts a hostile cabinet in place of the published one, announced with its true digest and
    // size but the published entries.
    void replaceCabinet(const QString &hostile)
    {
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(released(QStringLiteral("extras.cab")));
        QFile::copy(hostile, released(QStringLiteral("extras.cab")));
        // Only the archive's digest and size are re-announced, so the download check passes and
        // the entries inside the cabinet are what the test really exercises.
        resign([&](UpdateDescription &d) {
            d.cabinets[0].archive = announceFile(released(QStringLiteral("extras.cab")), QStringLiteral("extras.cab"));
        });
    }

    QString staging() const { return program + QLatin1Char('/') + StagingFolderName; }

    // Check, then download into the staging folder, as the program's session does. Returns the
    // failure's text in English, or "".
    QString checkAndDownload(CheckOutcome *outcome = nullptr)
    {
        // Each call builds a fresh session on the program folder, with the test's key in place of
        // the built-in one.
        UpdateSession session(program, settings);
        session.publicKey = key.publicKey;
        std::optional<CheckOutcome> checked;
        // The lambda stores the outcome; qWaitFor keeps processing events until it is set, for at
        // most 60 s.
        QObject::connect(&session, &UpdateSession::checkFinished, [&](const CheckOutcome &o) { checked = o; });
        // startCheck returning false means the check never started, which is reported the same way
        // as a check that did not end.
        if (!session.startCheck() || !QTest::qWaitFor([&] { return checked.has_value(); }, 60000))
            return QStringLiteral("the check did not end");
        if (outcome)
            *outcome = *checked;
        // Every outcome other than NewVersion becomes "check: " plus its detail, and the fault
        // tests match on that prefix.
        if (checked->kind != CheckOutcome::Kind::NewVersion)
            return QStringLiteral("check: ") + checked->detail.in(ProgramText::English);
        std::optional<DownloadOutcome> downloaded;
        QObject::connect(&session, &UpdateSession::downloadFinished, [&](const DownloadOutcome &o) { downloaded = o; });
        if (!session.startDownload() || !QTest::qWaitFor([&] { return downloaded.has_value(); }, 60000))
            return QStringLiteral("the download did not end");
        // An empty string means the download was staged; any other outcome gives its reason in
        // English.
        return downloaded->staged() ? QString() : downloaded->reason.in(ProgramText::English);
    }
};

} // namespace

class TestUpdateDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installs the message tables, so ".in(ProgramText::English)" yields the English texts the
        // tests compare against.
        ProgramText::setTexts(&LanguageTables::programMessage);
        // A skip in initTestCase skips every test of this class, since all of them publish a
        // cabinet.
        if (!updatetest::gcabAvailable())
            QSKIP("gcab is not installed (tools/install-deps.sh installs it)");
    }

    void aNewVersionIsFetchedCheckedAndPutInPlace_data()
    {
        QTest::addColumn<bool>("deletes");
        QTest::newRow("files and a cabinet") << false;
        QTest::newRow("quindrelo-cli deleted instead") << true;
    }
    void aNewVersionIsFetchedCheckedAndPutInPlace()
    {
        QFETCH(bool, deletes);
        Release r;
        if (deletes) {
            // The deletion row drops the last announced file and announces the deletion of
            // "quindrelo-cli" instead, under a valid signature.
            r.resign([](UpdateDescription &d) {
                d.files.removeLast();
                d.deletions = QStringList{QStringLiteral("quindrelo-cli")};
            });
        }
        CheckOutcome outcome;
        QCOMPARE(r.checkAndDownload(&outcome), QString());
        QCOMPARE(outcome.kind, CheckOutcome::Kind::NewVersion);
        // The first request the server recorded must be for the description; its request line is
        // checked exactly as it stands.
        QVERIFY(r.server->requests().first().startsWith(QLatin1String("TWebUpdate /wuQuindrelo/Quindrelo.INF")));
        // Taken after the download; the staging folder is left out of every snapshot, so this is
        // the program folder as the user had it.
        const Snapshot before = snapshot(r.program);

        replaceProgramFiles(r.program, r.staging(), r.key.publicKey, UpdateLog());
        const Snapshot after = snapshot(r.program);
        // The installed files must match the build byte for byte, and the updater must come out of
        // the cabinet.
        QCOMPARE(after.value(QStringLiteral("quindrelo")), readAll(r.build + QStringLiteral("/quindrelo")));
        QCOMPARE(after.value(QStringLiteral("quindrelo-updater")), QByteArray("new updater"));
        if (deletes)
            QVERIFY(!after.contains(QStringLiteral("quindrelo-cli")));
        else
            QCOMPARE(after.value(QStringLiteral("quindrelo-cli")), readAll(r.build + QStringLiteral("/quindrelo-cli")));
        for (const char *data : {"series.dll", "forgen.dll", "DaZoveri.ini", "backups/series-1.dll"})
            QCOMPARE(after.value(QLatin1String(data)), before.value(QLatin1String(data)));
        // Before there are 6 files (two executables, three data files, one backup). Without a
        // deletion the updater is added, giving 7; with the deletion quindrelo-cli goes and the
        // updater comes, giving 6 again.
        QCOMPARE(after.size(), before.size() + (deletes ? 0 : 1)); // the updater added, no leftovers
        // A successful replacement also removes the staging folder.
        QVERIFY(!QFileInfo::exists(r.staging()));
        QVERIFY(QFileInfo(r.program + QStringLiteral("/quindrelo")).isExecutable());
    }

    void hostileAndFailedUpdatesChangeNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // Each row gives the fault to set up and a piece of text the failure must contain;
        // failures refused at the check start with "check: ".
        QTest::newRow("no newer version") << "same version" << "check: ";
        QTest::newRow("server down") << "down" << "check: ";
        QTest::newRow("404") << "404" << "404";
        QTest::newRow("slow server") << "slow" << "no answer within";
        QTest::newRow("tampered description") << "tampered description" << "signature does not verify";
        QTest::newRow("unsigned description") << "unsigned" << "carries no signature";
        QTest::newRow("tampered file") << "tampered file" << "differs from the file";
        QTest::newRow("oversized file") << "oversized file" << "more than the";
        QTest::newRow("missing file") << "missing file" << "404";
        QTest::newRow("cabinet with ../") << "cabinet ../" << "leaves the program folder";
        QTest::newRow("cabinet with absolute path") << "cabinet absolute" << "absolute path";
        QTest::newRow("cabinet into @") << "cabinet @" << "work folder";
        QTest::newRow("cabinet bomb") << "cabinet bomb" << "more than the";
        QTest::newRow("cabinet entry swapped") << "cabinet swapped" << "differs from the file announced";
        QTest::newRow("tar with links in place of a cabinet") << "tar" << "is no readable cabinet";
        QTest::newRow("description names series.dll") << "series.dll" << "catalogue";
        QTest::newRow("description writes a backup") << "writes backups/x"
                                                     << "'backups/x' is not one of the program's own files";
        QTest::newRow("description deletes the program") << "deletes quindrelo" << "needed to start the program again";
        QTest::newRow("description dripped a byte at a time") << "drip description" << "check: the server is too slow";
        QTest::newRow("file dripped a byte at a time") << "drip file"
                                                       << "quindrelo-cli could not be downloaded: the server is too slow";
        QTest::newRow("description cut off") << "cut description" << "check: the transfer was cut off: the server sent";
        QTest::newRow("file cut off") << "cut file" << "quindrelo-cli could not be downloaded: the transfer was cut off";
        QTest::newRow("description too large") << "large description" << "check: the description is larger than the limit";
    }
    void hostileAndFailedUpdatesChangeNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        std::unique_ptr<Release> r = std::make_unique<Release>(fault == QLatin1String("same version")
                                                                   ? QStringLiteral("1.0.0.0")
                                                                   : QStringLiteral("1.0.1.0"));
        const Snapshot before = snapshot(r->program);
        const QString cabinetFolder = r->dir.filePath(QStringLiteral("hostile"));
        const QString hostile = r->dir.filePath(QStringLiteral("hostile.cab"));
        // Writes a file under a harmless name, builds a cabinet from it, then patches the stored
        // name into a hostile one of the same length. For example, "zz\evil.txt" and "..\evil.txt"
        // are both 11 bytes, "zzevil.txt" and "/tmp/e.txt" both 10, and "z\series.mdb" and
        // "@\series.mdb" both 12.
        const auto hostileCabinet = [&](const QString &name, const QByteArray &patchFrom, const QByteArray &patchTo) {
            writeFile(cabinetFolder + QLatin1Char('/') + name, "evil");
            QCOMPARE(updatetest::makeCabinet(hostile, cabinetFolder, {name}), QString());
            updatetest::patchBytes(hostile, patchFrom, patchTo);
            // replaceCabinet announces the hostile cabinet's true digest and size, so it passes
            // the download check and reaches the entry checks.
            r->replaceCabinet(hostile);
        };
        if (fault == QLatin1String("down")) {
            // A port with nothing listening, so the connection is refused.
            r->settings.URL.setPort(closedLoopbackPort());
        } else if (fault == QLatin1String("404")) {
            // A path the server has nothing at, so it answers 404.
            r->settings.URL.setPath(QStringLiteral("/elsewhere/Quindrelo.INF"));
        } else if (fault == QLatin1String("slow")) {
            // The description request is left unanswered, and the 300 ms time-out ends the check.
            r->server->stall(DescriptionPath);
            r->settings.TimeoutMs = 300;
        } else if (fault == QLatin1String("tampered description")) {
            QByteArray text = readAll(r->inf);
            // The text changes but the signature does not, so verification fails.
            text.replace("version=1.0.1.0", "version=1.0.2.0");
            writeFile(r->inf, text);
        } else if (fault == QLatin1String("unsigned")) {
            QByteArray text = readAll(r->inf);
            // Everything from the "[signature]" section on is cut away.
            writeFile(r->inf, text.left(text.indexOf("[signature]")));
        } else if (fault == QLatin1String("tampered file")) {
            QByteArray bytes = readAll(r->released(QStringLiteral("quindrelo")));
            // One byte at offset 10 changes while the size stays the same, so only the digest can
            // catch it.
            bytes[10] = 'Y';
            writeFile(r->released(QStringLiteral("quindrelo")), bytes);
        } else if (fault == QLatin1String("oversized file")) {
            // Appends 1 MiB, so the server sends more than the size the description announces.
            writeFile(r->released(QStringLiteral("quindrelo-cli")),
                      readAll(r->released(QStringLiteral("quindrelo-cli"))) + QByteArray(1 << 20, 'z'));
        } else if (fault == QLatin1String("missing file")) {
            // The description still names the file, so its download gets a 404.
            QFile::remove(r->released(QStringLiteral("quindrelo-cli")));
        } else if (fault == QLatin1String("cabinet ../")) {
            hostileCabinet(QStringLiteral("zz/evil.txt"), "zz\\evil.txt", "..\\evil.txt");
        } else if (fault == QLatin1String("cabinet absolute")) {
            hostileCabinet(QStringLiteral("zzevil.txt"), "zzevil.txt", "/tmp/e.txt");
        } else if (fault == QLatin1String("cabinet @")) {
            hostileCabinet(QStringLiteral("z/series.mdb"), "z\\series.mdb", "@\\series.mdb");
        } else if (fault == QLatin1String("cabinet bomb")) {
            // 64 MiB of zeros are packed by makeCabinet with its last argument set; the next line
            // checks that the cabinet stays under 1 MiB, so only the unpacked size can trip the
            // limit.
            writeFile(cabinetFolder + QStringLiteral("/quindrelo-updater"), QByteArray(64 << 20, '\0'));
            QCOMPARE(updatetest::makeCabinet(hostile, cabinetFolder, {QStringLiteral("quindrelo-updater")}, true), QString());
            QVERIFY(QFileInfo(hostile).size() < (1 << 20));
            r->replaceCabinet(hostile);
        } else if (fault == QLatin1String("cabinet swapped")) {
            // "NEW updater" has the same length as the published "new updater" but different
            // bytes, while the announced entries stay the published ones, so the entry's digest
            // differs.
            writeFile(cabinetFolder + QStringLiteral("/quindrelo-updater"), "NEW updater");
            QCOMPARE(updatetest::makeCabinet(hostile, cabinetFolder, {QStringLiteral("quindrelo-updater")}), QString());
            r->replaceCabinet(hostile);
        } else if (fault == QLatin1String("tar")) {
            // The tar from tarWithLinks is served as the cabinet, under its own true digest and
            // size.
            writeFile(hostile, tarWithLinks());
            r->replaceCabinet(hostile);
        } else if (fault == QLatin1String("series.dll")) {
            QByteArray text = readAll(r->inf);
            // The section header is renamed in the raw text, and that text is then signed, so the
            // description validly claims to write series.dll.
            text = text.left(text.indexOf("[signature]"));
            text.replace("[file:quindrelo-cli]", "[file:series.dll]");
            writeFile(r->inf, SigningKey(r->key.privateKeyPath).signedText(text));
        } else if (fault == QLatin1String("writes backups/x")) {
            // The second announced file is renamed into the backups folder.
            r->resign([](UpdateDescription &d) { d.files[1].name = QStringLiteral("backups/x"); });
        } else if (fault == QLatin1String("deletes quindrelo")) {
            r->resign([](UpdateDescription &d) {
                // The first announced file is dropped and "quindrelo" is announced for deletion.
                d.files.removeFirst();
                d.deletions = QStringList{QStringLiteral("quindrelo")};
            });
        } else if (fault.startsWith(QLatin1String("drip "))) {
            // Never silent for the time-out, done only after minutes: the deadline ends it.
            r->server->drip(fault.endsWith(QLatin1String("file")) ? QStringLiteral("/wuQuindrelo/quindrelo-cli")
                                                                  : DescriptionPath,
                            200);
            // These settings shorten the deadlines to 800 ms, so the slow transfer ends at the
            // deadline instead of after minutes.
            r->settings.DescriptionDeadlineMs = 800;
            r->settings.DownloadDeadlineFloorMs = 800;
            r->settings.MinimumBytesPerSecond = qint64(1) << 30;
        } else if (fault.startsWith(QLatin1String("cut "))) {
            // The server cuts the transfer off before sending everything it announced.
            r->server->cutOff(fault.endsWith(QLatin1String("file")) ? QStringLiteral("/wuQuindrelo/quindrelo-cli")
                                                                    : DescriptionPath);
        } else if (fault == QLatin1String("large description")) {
            // Appending MaximumSignedDescriptionSize bytes takes the description past the limit
            // whatever its original size.
            writeFile(r->inf, readAll(r->inf) + QByteArray(MaximumSignedDescriptionSize, ';'));
        }

        const QString failure = r->checkAndDownload();
        // On failure the actual text is printed, so a wrong message can be seen at once.
        QVERIFY2(failure.contains(message), qPrintable(failure));
        if (failure.startsWith(QLatin1String("check: "))) // refused before anything is downloaded
            QVERIFY(r->server->requests().size() <= 1);
        // Whatever the fault, no staging folder is left and the program folder is unchanged.
        QVERIFY(!QFileInfo::exists(r->staging()));
        QCOMPARE(snapshot(r->program), before);
    }

    // A download cancelled while a file is under way (the server stops halfway or never answers)
    // ends at once: the finished signal comes before cancel() returns, the staging folder with the
    // files already fetched is gone, the program folder is as it was, and the session takes a
    // new download afterwards.
    void aCancelledDownloadLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("stalled");
        QTest::addColumn<bool>("halfway");
        QTest::newRow("second file halfway") << "quindrelo-cli" << true;
        QTest::newRow("cabinet not answered") << "extras.cab" << false;
    }
    void aCancelledDownloadLeavesNothingBehind()
    {
        QFETCH(QString, stalled);
        // "halfway" chooses between a server that stops mid-file and one that never answers the
        // request.
        QFETCH(bool, halfway);
        Release r;
        // The long time-out makes sure the cancel, and not a time-out, ends the download.
        r.settings.TimeoutMs = 120000; // only the cancel ends it
        const QString path = QStringLiteral("/wuQuindrelo/") + stalled;
        if (halfway)
            r.server->stallHalfway(path);
        else
            r.server->stall(path);
        const Snapshot before = snapshot(r.program);
        UpdateSession session(r.program, r.settings);
        session.publicKey = r.key.publicKey;
        QList<CheckOutcome> checks;
        QList<DownloadOutcome> downloads;
        connect(&session, &UpdateSession::checkFinished, this, [&](const CheckOutcome &o) { checks << o; });
        connect(&session, &UpdateSession::downloadFinished, this, [&](const DownloadOutcome &o) { downloads << o; });
        QVERIFY(session.startCheck());
        QTRY_COMPARE(checks.size(), 1);
        QVERIFY(session.startDownload());
        // Waits until the stalled path has been requested; by then the first file, "quindrelo",
        // has already been staged, as the next lines check.
        QTRY_VERIFY(r.server->requests().last().endsWith(path));
        QVERIFY(session.isBusy());
        QVERIFY(QFileInfo::exists(r.staging() + QStringLiteral("/files/quindrelo")));

        // cancel() is synchronous: the finished signal has already been delivered when it returns.
        session.cancel();
        QCOMPARE(downloads.size(), 1);
        QCOMPARE(downloads.first().kind, DownloadOutcome::Kind::Cancelled);
        QVERIFY(!session.isBusy());
        QVERIFY(!QFileInfo::exists(r.staging()));
        QCOMPARE(snapshot(r.program), before);
        // Lets any late reply of the aborted request arrive; it must add no second outcome and
        // must not recreate the staging folder.
        QCoreApplication::processEvents(); // nothing of the aborted request comes back
        QCOMPARE(downloads.size(), 1);
        QVERIFY(!QFileInfo::exists(r.staging()));

        // Once the server answers again the same session downloads it all, telling its progress.
        r.server->stallNothing();
        qint64 lastTotal = 0;
        connect(&session, &UpdateSession::downloadProgress, this,
                [&](const QString &, qint64, qint64, qint64 totalReceived, qint64) { lastTotal = totalReceived; });
        QVERIFY(session.startDownload());
        QTRY_COMPARE(downloads.size(), 2);
        QVERIFY(downloads.last().staged());
        // The last progress total must equal the whole download size the description announces.
        QCOMPARE(lastTotal, checks.first().description->downloadSize());
        QVERIFY(QFileInfo::exists(r.staging() + QStringLiteral("/files/quindrelo-updater")));

        // Cancelling a check works the same way, and nothing stays busy.
        r.server->stall(DescriptionPath);
        QVERIFY(session.startCheck());
        // A second check is refused while the first is still running.
        QVERIFY(!session.startCheck()); // one at a time
        session.cancel();
        QCOMPARE(checks.size(), 2);
        // A cancelled check is reported as Unreachable with the detail "cancelled".
        QCOMPARE(checks.last().kind, CheckOutcome::Kind::Unreachable);
        QCOMPARE(checks.last().detail.in(ProgramText::English), QStringLiteral("cancelled"));
        QVERIFY(!session.isBusy());
    }

    // A cabinet as libarchive reads it holds plain files only, so links are met in a tar: every
    // entry that is not a plain file is refused by the check each cabinet entry passes.
    void linksAndOtherNonFilesAreRefusedAsEntries()
    {
        const QByteArray tar = tarWithLinks();
        archive *reader = archive_read_new();
        // The scope guard frees the reader on every exit, including a failed QCOMPARE.
        const auto freeReader = qScopeGuard([reader] { archive_read_free(reader); });
        archive_read_support_format_tar(reader);
        QCOMPARE(archive_read_open_memory(reader, tar.constData(), size_t(tar.size())), ARCHIVE_OK);
        QMap<QString, QString> refused;
        archive_entry *entry = nullptr;
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK)
            refused.insert(QString::fromUtf8(archive_entry_pathname(entry)), refusedEntryType(entry).in(ProgramText::English));
        // Only the plain file is accepted; the symbolic link, the hard link, the folder and the
        // device are each refused.
        const QMap<QString, QString> expected{{QStringLiteral("quindrelo"), QString()},
                                              {QStringLiteral("lang"), QStringLiteral("is a symbolic link")},
                                              {QStringLiteral("readme.txt"), QStringLiteral("is a hard link")},
                                              {QStringLiteral("bin/"), QStringLiteral("is not a plain file")},
                                              {QStringLiteral("console"), QStringLiteral("is not a plain file")}};
        QCOMPARE(refused, expected);
    }

    // The same release over HTTPS from a server whose certificate the client trusts (here: added
    // to the default TLS configuration, as a system's certificate store would hold it); from a
    // server with a certificate it does not trust the check fails, saying so, and nothing changes.
    void httpsWorksAndAnUntrustedCertificateIsRefused_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted certificate") << true;
        QTest::newRow("untrusted certificate") << false;
    }
    void httpsWorksAndAnUntrustedCertificateIsRefused()
    {
        QFETCH(bool, trusted);
        Release r;
        // A self-signed certificate and key for the TLS server.
        const TlsIdentity identity = makeSelfSignedIdentity();
        // Replacing the server destroys the plain-HTTP one made by Release; the new one serves the
        // same release folder over TLS.
        r.server = std::make_unique<LoopbackHttpServer>(r.release);
        r.server->useTls(identity.certificate, identity.key);
        QVERIFY(r.server->begin());
        r.settings.URL = r.server->url(DescriptionPath);
        QCOMPARE(r.settings.URL.scheme(), QStringLiteral("https"));
        const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
        // The guard restores the default TLS configuration when the test ends, so later tests see
        // the system's own.
        const auto restore = qScopeGuard([&system] { QSslConfiguration::setDefaultConfiguration(system); });
        QSslConfiguration configuration = system;
        // In the untrusted case a different self-signed certificate is trusted, so the server's
        // certificate still matches none.
        configuration.addCaCertificate(trusted ? identity.certificate : makeSelfSignedIdentity().certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);
        const Snapshot before = snapshot(r.program);

        CheckOutcome outcome;
        const QString failure = r.checkAndDownload(&outcome);
        if (!trusted) {
            QCOMPARE(outcome.kind, CheckOutcome::Kind::Unreachable);
            QVERIFY2(failure.contains(QLatin1String("the server's certificate is not trusted")), qPrintable(failure));
            QVERIFY(!QFileInfo::exists(r.staging()));
            QCOMPARE(snapshot(r.program), before);
            return;
        }
        QCOMPARE(failure, QString());
        // Exactly four requests over HTTPS: one for the description, one for each of the two
        // files, and one for the cabinet.
        QCOMPARE(r.server->requests().size(), 4); // the description, two files, the cabinet
        replaceProgramFiles(r.program, r.staging(), r.key.publicKey, UpdateLog());
        QCOMPARE(snapshot(r.program).value(QStringLiteral("quindrelo")), readAll(r.build + QStringLiteral("/quindrelo")));
    }

    void aFailureWhileReplacingRestoresThePreviousFiles()
    {
        Release r;
        QCOMPARE(r.checkAndDownload(), QString());
        const Snapshot before = snapshot(r.program);
        ReplacementHooks hooks;
        // The hook receives the count of files replaced so far; throwing at 2 stops the
        // replacement partway through.
        hooks.afterReplacing = [](int replaced) {
            if (replaced == 2)
                throw UpdateError(QStringLiteral("No space left on device"));
        };
        try {
            replaceProgramFiles(r.program, r.staging(), r.key.publicKey, UpdateLog(), hooks);
            // Reached only if the replacement ignored the thrown error.
            QFAIL("the replacement went through");
        } catch (const UpdateError &error) {
            // The error must report that the previous version was restored, and the snapshot below
            // confirms it.
            QVERIFY2(error.message().contains(QLatin1String("previous version was restored")), qPrintable(error.message()));
        }
        QCOMPARE(snapshot(r.program), before);
    }

    void aStagedFileChangedAfterItsCheckIsRefused()
    {
        Release r;
        QCOMPARE(r.checkAndDownload(), QString());
        const Snapshot before = snapshot(r.program);
        // The staged file is changed after the download's checks passed; replaceProgramFiles must
        // check it again and refuse.
        writeFile(r.staging() + QStringLiteral("/files/quindrelo"), "swapped meanwhile");
        QVERIFY_THROWS_EXCEPTION(UpdateError, replaceProgramFiles(r.program, r.staging(), r.key.publicKey, UpdateLog()));
        QCOMPARE(snapshot(r.program), before);
    }

    void theUpdaterWaitsReplacesAndRestartsTheProgram()
    {
        // Only a test build takes the update key from the environment, and this test depends on
        // that.
        if (!isTestBuild())
            QSKIP("a release build: only a test build (-DQUINDRELO_TEST_BUILD=ON) takes the update key from the environment");
        Release r;
        // The new program records how it was started.
        const QByteArray script = "#!/bin/sh\necho \"new $*\" >> \"$(dirname \"$0\")/started.txt\"\n";
        writeFile(r.released(QStringLiteral("quindrelo")), script);
        // The first announced file is re-announced with the script's digest and size, so the
        // script passes every check.
        r.resign([&](UpdateDescription &d) {
            d.files[0] = announceFile(r.released(QStringLiteral("quindrelo")), QStringLiteral("quindrelo"));
        });
        QCOMPARE(r.checkAndDownload(), QString());
        const Snapshot before = snapshot(r.program);

        QProcess program; // stands for the running program, which the updater waits for
        QElapsedTimer clock;
        clock.start();
        // A one-second sleep stands for the running program, whose process the updater must wait
        // for.
        program.start(QStringLiteral("sleep"), {QStringLiteral("1")});
        QVERIFY(program.waitForStarted());
        QProcess updater;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The public key is passed in base64, the same form the child helper receives it in.
        environment.insert(QStringLiteral("QUINDRELO_UPDATE_PUBLIC_KEY"), QString::fromLatin1(r.key.publicKey.toBase64()));
        updater.setProcessEnvironment(environment);
        updater.start(QStringLiteral(QUINDRELO_UPDATER),
                      {QStringLiteral("--program-folder"), r.program, QStringLiteral("--staging"), r.staging(),
                       QStringLiteral("--pid"), QString::number(program.processId())});
        QVERIFY(updater.waitForStarted());
        const qint64 updaterPid = updater.processId();
        QVERIFY(updater.waitForFinished(30000));
        QCOMPARE(updater.readAllStandardError(), QByteArray());
        QCOMPARE(updater.exitCode(), 0);
        // The sleep lasts 1000 ms, so an updater that waited for it cannot finish sooner than
        // about 900 ms after the clock started.
        QVERIFY(clock.elapsed() >= 900); // it waited for the program to end
        QVERIFY(program.waitForFinished(1000));

        const QString started = r.program + QStringLiteral("/started.txt");
        QTRY_VERIFY(QFileInfo::exists(started));
        // The restarted program received "-pid" and the updater's own process id as its arguments.
        QTRY_COMPARE(readAll(started), "new -pid " + QByteArray::number(updaterPid) + '\n');
        const Snapshot after = snapshot(r.program);
        QCOMPARE(after.value(QStringLiteral("quindrelo")), script);
        for (const char *data : {"series.dll", "forgen.dll", "DaZoveri.ini"})
            QCOMPARE(after.value(QLatin1String(data)), before.value(QLatin1String(data)));
        QVERIFY(!QFileInfo::exists(r.staging()));
        // The update log records the version that was installed.
        QVERIFY(readAll(r.program + QStringLiteral("/WUPDATE.LOG")).contains("Updated to version 1.0.1.0"));
    }

    void aKilledUpdaterIsRolledBackAtTheNextStart_data()
    {
        // The helper replaces files and dies after this many steps, leaving the update unfinished.
        QTest::addColumn<int>("killAfter");
        QTest::newRow("after one file") << 1;
        QTest::newRow("after two files") << 2;
        QTest::newRow("after the last step") << 3;
    }
    void aKilledUpdaterIsRolledBackAtTheNextStart()
    {
        QFETCH(int, killAfter);
        Release r;
        QCOMPARE(r.checkAndDownload(), QString());
        const Snapshot before = snapshot(r.program);
        QProcess child;
        // The helper is given the program folder, the staging folder, the key in base64 and the
        // step at which to die.
        child.start(QStringLiteral(QUINDRELO_REPLACE_CHILD),
                    {r.program, r.staging(), QString::fromLatin1(r.key.publicKey.toBase64()), QString::number(killAfter)});
        QVERIFY(child.waitForFinished(60000));
        // A crash exit shows the helper was killed partway through, not that it ended normally.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // The journal left behind is what marks an unfinished update.
        QVERIFY(QFileInfo::exists(r.program + QLatin1Char('/') + JournalFileName));

        // The first recovery finds the journal and restores the previous files; the second finds
        // nothing left to do and returns false.
        QVERIFY(recoverUnfinishedUpdate(r.program, UpdateLog()));
        QCOMPARE(snapshot(r.program), before);
        QVERIFY(!recoverUnfinishedUpdate(r.program, UpdateLog()));
    }
};

// A test main without a GUI, which is all this update code needs.
QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
