/*
 * Runs one crash trial. The child program is started with "run", and its reported lines ("ready",
 * "posted K", "closed") are read one by one. The child is killed with SIGKILL at the moment the
 * KillPoint names, and for DuringRecovery a second child is killed while it opens the first one's
 * files. After that, a start in this process counts the reported posts whose series rows are
 * missing and checks the settings file, a normal end and every sealed file. Child wraps QProcess,
 * and hasOpen looks at /proc to time kills against open files.
 */
#include "CrashTrial.h"

#include "app/Shutdown.h"
#include "app/Startup.h"
#include "app/uSettings.h"
#include "app/WorkFileCheck.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "FakeSettingsWindow.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <csignal>
#include <dirent.h>
#include <thread>
#include <unistd.h>

using namespace uSettings;

namespace crashtrial {

namespace {

// Bound in milliseconds on each wait for a child line, on the wait after a kill and on the polling
// of killWhenOpen. A child silent this long counts as ended.
constexpr int LineTimeoutMs = 30000;

// Whether the process has a file open under this path.
bool hasOpen(qint64 pid, const QString &path)
{
    // Each entry of /proc/PID/fd is a symbolic link to the file behind that descriptor, so
    // comparing link targets with the encoded path tells whether the file is open.
    const QByteArray folder = QByteArray("/proc/") + QByteArray::number(pid) + "/fd";
    // A folder that cannot be opened, for example because the process is gone, gives false.
    DIR *fds = ::opendir(folder.constData());
    if (!fds)
        return false;
    const QByteArray wanted = QFile::encodeName(path);
    bool found = false;
    char target[4096];
    while (const dirent *entry = ::readdir(fds)) {
        const QByteArray link = folder + '/' + entry->d_name;
        // readlink adds no terminating zero, so only the returned length is compared. Entries that
        // are not links, such as "." and "..", give -1 and never match.
        const ssize_t size = ::readlink(link.constData(), target, sizeof target);
        if (size == wanted.size() && QByteArrayView(target, size) == wanted) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// A child run, read line by line.
class Child
{
public:
    // The child gets the offscreen Qt platform so it needs no display. Its standard error goes
    // straight to this process's, while its standard output is read here line by line.
    Child(const QString &program, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        // Waiting for the start makes processId valid for later kills and for hasOpen.
        m_process.waitForStarted();
    }
    // Destroying a Child kills a process that still runs, so no trial leaves a child behind.
    ~Child()
    {
        kill();
    }

    // The next line, or an empty text once the child has ended.
    QByteArray nextLine()
    {
        // Loops until a whole line is buffered. When the child has stopped, or 30 s pass with no
        // output, a line that arrived meanwhile is still returned. Otherwise the trimmed remainder
        // is returned, which is empty when nothing is left.
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(LineTimeoutMs)) {
                if (m_process.canReadLine())
                    break;
                const QByteArray rest = m_process.readAll().trimmed();
                return rest;
            }
        }
        // Trimming removes the newline, so comparisons such as line == "ready" work.
        return m_process.readLine().trimmed();
    }

    // SIGKILL goes straight to the pid, so the child finishes no step. The wait then reaps it, so
    // state() reads NotRunning afterwards.
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(LineTimeoutMs);
        }
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

    // Polls until the child has path open, then kills it. False when it ended first.
    bool killWhenOpen(const QString &path)
    {
        // Spins without sleeping, so the kill lands as soon as the file shows among the child's
        // descriptors. It returns false when the child ends first or LineTimeoutMs passes.
        QElapsedTimer timer;
        timer.start();
        while (running() && timer.elapsed() < LineTimeoutMs) {
            if (hasOpen(pid(), path)) {
                kill();
                return true;
            }
        }
        return false;
    }

private:
    QProcess m_process;
};

// Reads the number out of a "posted K" line; any other line gives 0, so std::max keeps the highest
// post. Example: "posted 12" gives 12, "ready" gives 0.
int postNumber(const QByteArray &line)
{
    return line.startsWith("posted ") ? line.mid(7).toInt() : 0;
}

// Reads the child's lines to the end, counting posts.
void drain(Child &child, int &posted)
{
    // An empty line marks the end, because nextLine returns empty only once the child has nothing
    // more to say.
    for (QByteArray line = child.nextLine(); !line.isEmpty(); line = child.nextLine())
        posted = std::max(posted, postNumber(line));
}

// Maps the during-seal word to its plain work file: "settings" to the settings file, "forgen" to
// the forgen database, anything else to the series database.
QString plainFile(const ProgramPaths &paths, const QString &name)
{
    if (name == QLatin1String("settings"))
        return paths.SettingsDatPath;
    return name == QLatin1String("forgen") ? paths.ForgenMdbPath : paths.SeriesMdbPath;
}

// Runs the child and kills it at the point; returns the posts it reported.
int runChild(const QString &program, const QString &folder, int changes, const KillPoint &point, const QString &tag,
             bool &killedAsPlanned)
{
    const ProgramPaths paths = ProgramPaths::forFolder(folder);
    Child child(program, {QStringLiteral("run"), folder, QString::number(changes), tag});
    int posted = 0;
    // With no kill point the run counts as planned from the start; every other kind sets the flag
    // only when its kill happens.
    killedAsPlanned = point.kind == KillPoint::Kind::None;
    for (QByteArray line = child.nextLine(); !line.isEmpty(); line = child.nextLine()) {
        posted = std::max(posted, postNumber(line));
        switch (point.kind) {
        // Both kinds kill as soon as post point.post is reported. A child that never reaches that
        // post ends normally and leaves the flag false.
        case KillPoint::Kind::AfterPost:
        case KillPoint::Kind::DuringRecovery:
            if (posted == point.post) {
                child.kill();
                killedAsPlanned = true;
            }
            break;
        case KillPoint::Kind::DuringPost:
            // Post K begins right after "ready" when K is 1, or after "posted K-1" otherwise, so
            // the wait lands inside post K. Example: during-post:3:500 waits 500 µs after "posted
            // 2".
            if ((point.post == 1 && line == "ready") || (point.post > 1 && postNumber(line) == point.post - 1)) {
                std::this_thread::sleep_for(std::chrono::microseconds(point.micros));
                // A child that ended during the wait was killed after its end, so the run does not
                // count as planned.
                killedAsPlanned = child.running();
                child.kill();
            }
            break;
        case KillPoint::Kind::DuringSeal:
            // "closed" follows the closing of the connections. The child is then killed once it
            // holds the named plain file open.
            if (line == "closed")
                killedAsPlanned = child.killWhenOpen(plainFile(paths, point.file));
            break;
        case KillPoint::Kind::Shutdown:
            if (line == "closed") {
                std::this_thread::sleep_for(std::chrono::microseconds(point.micros));
                killedAsPlanned = child.running();
                child.kill();
            }
            break;
        case KillPoint::Kind::None:
            break;
        }
        // A killed or ended child sends nothing worth reacting to; drain still collects posts
        // already buffered.
        if (!child.running())
            break;
    }
    // Posts reported just before the kill must still count, because posted decides which rows
    // countLost requires.
    drain(child, posted);
    return posted;
}

// A second child starts on the folder and dies while it seals the first one's files in.
void killDuringRecovery(const QString &program, const QString &folder, const QString &tag, bool &killedAsPlanned)
{
    const ProgramPaths paths = ProgramPaths::forFolder(folder);
    // The second child makes no changes and uses its own tag. It is killed as soon as it has the
    // series database open.
    Child child(program, {QStringLiteral("run"), folder, QStringLiteral("0"), tag + QStringLiteral("-recovery")});
    // killWhenOpen is evaluated first, so it runs even when the first kill missed. The trial stays
    // planned only if both kills were.
    killedAsPlanned = child.killWhenOpen(paths.SeriesMdbPath) && killedAsPlanned;
}

// Every sealed file of the folder, backups included, must unseal to an intact file.
void checkSealedFiles(const QString &folder, QStringList &problems)
{
    const ProgramPaths paths = ProgramPaths::forFolder(folder);
    // One scratch file in the program folder takes each unsealed copy in turn and is removed after
    // each check.
    const QString scratch = paths.ProgramPath + QStringLiteral("unsealed.check");
    for (const PairId id : {PairId::Settings, PairId::Forgen, PairId::Series}) {
        const SealedPair files = pair(paths, id);
        // Both the sealed file and its ".bak" copy are checked when present; missing ones are
        // skipped.
        for (const QString &sealed : {files.sealed, files.sealed + QStringLiteral(".bak")}) {
            if (!QFileInfo::exists(sealed))
                continue;
            try {
                unsealRecognised(sealed, scratch, files.passPhrase, id != PairId::Settings);
                const ProgramText problem = id == PairId::Settings ? workfilecheck::settingsProblem(scratch)
                                                                   : workfilecheck::databaseProblem(scratch);
                if (!problem.isEmpty())
                    problems << QStringLiteral("%1: %2").arg(QFileInfo(sealed).fileName(), problem.in(ProgramText::English));
            } catch (const UserError &error) {
                problems << error.message();
            }
            QFile::remove(scratch);
        }
    }
}

// The next start: every reported post must be there. Then a normal end, and the sealed files.
int countLost(const QString &folder, const QString &tag, int posted, QStringList &problems)
{
    RecordingNotifier notifier;
    Startup startup(folder, notifier);
    // A start that refuses counts every reported post as lost.
    if (const std::optional<int> exitCode = startup.prepare({})) {
        problems << QStringLiteral("the next start ended with %1").arg(*exitCode);
        return posted;
    }
    for (const auto &notice : notifier.notices) {
        // Only information notices and the notice of missing settings are accepted; any other
        // notice is a problem.
        if (notice.icon != UserNotifier::Icon::Information && notice.text != Startup::SettingsMissingText)
            problems << QStringLiteral("the next start warned: %1").arg(notice.text);
    }

    QSet<QString> names;
    int lost = 0;
    {
        DataModule data(folder, notifier);
        data.openDatasets();
        Dataset *series = data.qrySeries;
        for (series->First(); !series->Eof(); series->Next())
            names.insert(series->FieldByName(QStringLiteral("nome_serie")).AsString());
        // Only posts the child reported are required; one it died before reporting may or may not
        // be there. Names come from changeName, as in the child.
        for (int k = 1; k <= posted; ++k)
            lost += names.contains(changeName(tag, k)) ? 0 : 1;

        // The settings follow the posts: each post saved its number as the window's left edge.
        FakeSettingsWindow window(QPoint(-1, -1));
        // The window starts at (-1,-1), so settings that do not load show no post number.
        try {
            LoadSettings(window, startup.paths().SettingsDatPath);
            // The child saves the settings after each post and before reporting it, so a kill
            // between those steps leaves one more. Example: posted 4 accepts 4 or 5.
            if (posted > 0 && window.position.x() != posted && window.position.x() != posted + 1)
                problems << QStringLiteral("the settings remember post %1, not %2").arg(window.position.x()).arg(posted);
        } catch (const UserError &error) {
            problems << error.message();
        }

        // Only closeConnections is given; the other shutdown steps keep their defaults.
        ShutdownSteps steps;
        steps.closeConnections = [&data] { data.closeConnections(); };
        if (!runShutdown(startup.paths(), steps, notifier))
            problems << QStringLiteral("the next run did not end completely");
    }
    // Runs after the normal end, so it sees the files that end sealed.
    checkSealedFiles(folder, problems);
    return lost;
}

} // namespace

// The first colon-separated part picks the kind, and the part count must match it exactly, so
// "none:1" and "after-post" are invalid. The point is returned even when invalid; ok, when given,
// gets the verdict.
KillPoint KillPoint::parse(const QString &text, bool *ok)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    KillPoint point;
    bool valid = true;
    // A missing part reads as empty text and fails conversion. Negative numbers also make the text
    // invalid.
    const auto number = [&parts, &valid](int index) {
        bool converted = false;
        const int value = parts.value(index).toInt(&converted);
        valid = valid && converted && value >= 0;
        return value;
    };
    // split always yields at least one part, so parts[0] exists even for empty text.
    const QString &kind = parts[0];
    if (kind == QLatin1String("none") && parts.size() == 1) {
        point.kind = Kind::None;
    } else if (kind == QLatin1String("after-post") && parts.size() == 2) {
        point.kind = Kind::AfterPost;
        point.post = number(1);
    } else if (kind == QLatin1String("during-post") && parts.size() == 3) {
        point.kind = Kind::DuringPost;
        point.post = number(1);
        point.micros = number(2);
        // A post of 0 has no earlier line to time from.
        valid = valid && point.post >= 1;
    } else if (kind == QLatin1String("during-seal") && parts.size() == 2) {
        point.kind = Kind::DuringSeal;
        point.file = parts[1];
        // Here valid is replaced rather than combined, since no number was read.
        valid = QStringList({"settings", "forgen", "series"}).contains(point.file);
    } else if (kind == QLatin1String("shutdown") && parts.size() == 2) {
        point.kind = Kind::Shutdown;
        point.micros = number(1);
    } else if (kind == QLatin1String("during-recovery") && parts.size() == 2) {
        point.kind = Kind::DuringRecovery;
        point.post = number(1);
    } else {
        valid = false;
    }
    if (ok)
        *ok = valid;
    return point;
}

// Gives back the text parse accepts. DuringRecovery leaves the switch and is formatted after it.
QString KillPoint::toString() const
{
    switch (kind) {
    case Kind::None:
        return QStringLiteral("none");
    case Kind::AfterPost:
        return QStringLiteral("after-post:%1").arg(post);
    case Kind::DuringPost:
        return QStringLiteral("during-post:%1:%2").arg(post).arg(micros);
    case Kind::DuringSeal:
        return QStringLiteral("during-seal:%1").arg(file);
    case Kind::Shutdown:
        return QStringLiteral("shutdown:%1").arg(micros);
    case Kind::DuringRecovery:
        break;
    }
    return QStringLiteral("during-recovery:%1").arg(post);
}

// Example: "posted=5 lost=0 killed=as-planned problems=0". Problems follow in parentheses, joined
// by semicolons.
QString Result::summary() const
{
    return QStringLiteral("posted=%1 lost=%2 killed=%3 problems=%4%5")
        .arg(posted)
        .arg(lost)
        .arg(killedAsPlanned ? QStringLiteral("as-planned") : QStringLiteral("after-the-end"))
        .arg(problems.size())
        .arg(problems.isEmpty() ? QString() : QStringLiteral(" (") + problems.join(QStringLiteral("; ")) + QLatin1Char(')'));
}

// Example: tag "t1", k 3 gives "t1 change 3".
QString changeName(const QString &tag, int k)
{
    return QStringLiteral("%1 change %2").arg(tag).arg(k);
}

Result run(const QString &program, const QString &folder, int changes, const KillPoint &point, const QString &tag)
{
    Result result;
    result.posted = runChild(program, folder, changes, point, tag, result.killedAsPlanned);
    // The second child runs only for DuringRecovery, after the first has been killed and before
    // the checking start.
    if (point.kind == KillPoint::Kind::DuringRecovery)
        killDuringRecovery(program, folder, tag, result.killedAsPlanned);
    result.lost = countLost(folder, tag, result.posted, result.problems);
    return result;
}

} // namespace crashtrial
