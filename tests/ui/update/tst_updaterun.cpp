// The whole update with the real programs: a maker publishes the next version with one command of
// the command-line tool, a user's program folder (the program, the tool and the updater beside a
// sealed catalogue) finds it on a loopback server at start, the wizard fetches it, the updater
// puts it in place and starts the program again, which runs at the new version on the same
// catalogue.

#include "LoopbackHttpServer.h"
#include "UpdateFixtures.h"

#include "app/Version.h"
#include "app/uSettings.h"
#include "update/TrustedSettings.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace uSettings;

namespace {

const QStringList Executables{QStringLiteral("quindrelo"), QStringLiteral("quindrelo-cli"),
                              QStringLiteral("quindrelo-updater")};

// The next version with as many characters as this one: its last digit that is not a 9, raised.
QByteArray nextVersion(QByteArray version)
{
    for (qsizetype i = version.size() - 1; i >= 0; --i) {
        if (version[i] >= '0' && version[i] < '9') {
            ++version[i];
            return version;
        }
    }
    return {};
}

// Makes an executable of the next version from this build's: the version text it prints and
// compares with the server's, wherever the binary holds it. Returns how many places changed.
int raiseVersion(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    QByteArray bytes = file.readAll();
    int changed = 0;
    const QByteArray text = from + '\0';
    for (qsizetype at = bytes.indexOf(text); at >= 0; at = bytes.indexOf(text, at + 1)) {
        const char before = at > 0 ? bytes[at - 1] : '\0';
        if ((before >= '0' && before <= '9') || before == '.')
            continue;
        bytes.replace(at, to.size(), to);
        ++changed;
    }
    file.seek(0);
    file.write(bytes);
    return changed;
}

QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return "did not finish";
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// The processes that run `executable` (living, not zombies), by id, with their arguments.
QMap<qint64, QStringList> processesOf(const QString &executable)
{
    QMap<qint64, QStringList> found;
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QStringList arguments;
        for (const QByteArray &argument : readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0'))
            arguments << QString::fromLocal8Bit(argument);
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype end = stat.lastIndexOf(')');
        if (end < 0 || stat.mid(end + 2, 1) == "Z" || arguments.isEmpty())
            continue;
        if (QFileInfo(arguments.first()).canonicalFilePath() == wanted)
            found.insert(pid, arguments.mid(1, arguments.size() - 2)); // cmdline ends with a NUL
    }
    return found;
}

// Every row of every table of a sealed database, unsealed with the command-line tool: what a
// user keeps in it, whatever SQLite's own bookkeeping in the file does.
QStringList contents(const QString &cli, const QString &kind, const QString &sealed, const QString &plain)
{
    QFile::remove(plain);
    int exitCode = -1;
    const QByteArray said = run(cli, {QStringLiteral("unseal"), kind, sealed, plain}, &exitCode);
    if (exitCode != 0)
        return {QString::fromLocal8Bit(said)};
    QStringList rows;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("contents"));
        database.setDatabaseName(plain);
        if (database.open()) {
            QSqlQuery tables(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), database);
            while (tables.next()) {
                const QString table = tables.value(0).toString();
                QSqlQuery query(QStringLiteral("SELECT * FROM \"%1\"").arg(table), database);
                QStringList tableRows;
                while (query.next()) {
                    QStringList values;
                    for (int i = 0; i < query.record().count(); ++i)
                        values << query.value(i).toString();
                    tableRows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
                }
                tableRows.sort();
                rows << tableRows;
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("contents"));
    QFile::remove(plain);
    return rows;
}

} // namespace

class TestUpdateRun : public QObject
{
    Q_OBJECT

private slots:
    void aPublishedUpdateReachesTheProgramFolderThroughTheWizard()
    {
        if (!update::isTestBuild())
            QSKIP("a release build: only a test build (-DQUINDRELO_TEST_BUILD=ON) takes the update key from the environment");
        const QString built = QStringLiteral(QUINDRELO_PROGRAM_DIR);
        for (const QString &name : Executables) {
            if (!QFileInfo(built + QLatin1Char('/') + name).isExecutable())
                QSKIP("the programs are not built");
        }
        const QByteArray running = ProgramVersion::Text;
        const QByteArray next = nextVersion(running);
        QVERIFY2(!next.isEmpty(), running.constData());

        // The maker's build of the next version, stripped as it is shipped.
        QTemporaryDir maker;
        const QString build = maker.filePath(QStringLiteral("build"));
        QVERIFY(QDir().mkpath(build));
        const QString strip = QStandardPaths::findExecutable(QStringLiteral("strip"));
        for (const QString &name : Executables) {
            const QString copy = build + QLatin1Char('/') + name;
            QVERIFY(QFile::copy(built + QLatin1Char('/') + name, copy));
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            if (!strip.isEmpty())
                run(strip, {copy});
            if (name != QLatin1String("quindrelo-updater"))
                QVERIFY2(raiseVersion(copy, running, next) > 0, qPrintable(name));
        }
        QCOMPARE(run(build + QStringLiteral("/quindrelo"), {QStringLiteral("--version")}),
                 "Quindrelo " + next + '\n');

        // One command publishes it, signed with a key made for this test.
        const updatetest::KeyPair key = updatetest::makeKeyPair(maker.path());
        const QString release = maker.filePath(QStringLiteral("release"));
        int published = -1;
        const QByteArray said = run(build + QStringLiteral("/quindrelo-cli"),
                                    {QStringLiteral("update-publish"), build, release, QStringLiteral("--key"),
                                     key.privateKeyPath},
                                    &published);
        QVERIFY2(published == 0 && said.startsWith("Published version " + next + ": 3 files"), said.constData());

        // The user's program folder: this version's programs beside a catalogue of four series,
        // with settings sealed in (Portuguese, the catalogue's language).
        TemporaryProgramFolder folder(4);
        for (const QString &name : Executables) {
            QVERIFY(QFile::copy(built + QLatin1Char('/') + name, folder.filePath(name)));
            QFile::setPermissions(folder.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        writeFile(folder.filePath(QStringLiteral("settings.plain")), "[General]\nLang=1\n");
        CryptFile(folder.filePath(QStringLiteral("settings.plain")), paths.SettingsIniPath, SettingsPassPhrase, true);
        QFile::remove(folder.filePath(QStringLiteral("settings.plain")));
        const QString cli = folder.filePath(QStringLiteral("quindrelo-cli"));
        const QString plain = maker.filePath(QStringLiteral("plain"));
        const QString series = QStringLiteral("series"), forgen = QStringLiteral("forgen");
        const QStringList seriesBefore = contents(cli, series, paths.SeriesDllPath, plain);
        QCOMPARE(seriesBefore.filter(QRegularExpression(QStringLiteral("^serie:"))).size(), 4);
        const QStringList forgenBefore = contents(cli, forgen, paths.ForgenDllPath, plain);
        QVERIFY(forgenBefore.size() > 1);

        LoopbackHttpServer server(release);
        QVERIFY(server.begin());

        // The program starts, finds the new version and opens the wizard, which is answered as a
        // person would: Next, Get update, Restart.
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QUINDRELO_UPDATE_URL"), server.url().toString());
        environment.insert(QStringLiteral("QUINDRELO_UPDATE_PUBLIC_KEY"), QString::fromLatin1(key.publicKey.toBase64()));
        environment.insert(QStringLiteral("QUINDRELO_UPDATE_WIZARD_ANSWERS"), QStringLiteral("next next next"));
        program.setProcessEnvironment(environment);
        // The updater and the program it starts again write to the same output: a file, so that
        // it outlives this process object.
        const QString output = maker.filePath(QStringLiteral("output.txt"));
        program.setStandardOutputFile(output);
        program.setStandardErrorFile(output, QIODevice::Append);
        program.start(folder.filePath(QStringLiteral("quindrelo")), {});
        QVERIFY(program.waitForStarted());
        const auto endRestarted = [&folder] {
            for (qint64 pid : processesOf(folder.filePath(QStringLiteral("quindrelo"))).keys())
                ::kill(pid_t(pid), SIGTERM);
        };
        const auto cleanUp = qScopeGuard(endRestarted);
        QVERIFY2(program.waitForFinished(20000), readFile(output).constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // The updater put the new files in place and started the program again with -pid; that
        // run compares its own version, the new one, with the server's.
        const QString log = folder.filePath(QStringLiteral("WUPDATE.LOG"));
        QTRY_VERIFY2_WITH_TIMEOUT(readFile(log).contains("this program " + next),
                                  (readFile(log) + readFile(output)).constData(), 15000);
        const QMap<qint64, QStringList> restarted = processesOf(folder.filePath(QStringLiteral("quindrelo")));
        QCOMPARE(restarted.size(), 1);
        QCOMPARE(restarted.first().value(0), QStringLiteral("-pid"));
        QVERIFY(restarted.first().value(1).toLongLong() > 0); // the updater's, which has ended
        QVERIFY(readFile(log).contains("Updated to version " + next));
        QVERIFY2(readFile(log).contains("this program " + running + "\n"), readFile(log).constData());
        for (const QString &name : Executables)
            QVERIFY2(readFile(folder.filePath(name)) == readFile(build + QLatin1Char('/') + name), qPrintable(name));
        QCOMPARE(run(folder.filePath(QStringLiteral("quindrelo")), {QStringLiteral("--version")}),
                 "Quindrelo " + next + '\n');
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral(".quindrelo-update"))));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral(".quindrelo-update.journal"))));

        // Its window comes up on the catalogue; it ends as asked, sealing it again.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(paths.SeriesMdbPath), 10000);
        QTest::qWait(300);
        endRestarted();
        QTRY_VERIFY_WITH_TIMEOUT(processesOf(folder.filePath(QStringLiteral("quindrelo"))).isEmpty(), 10000);
        QVERIFY(!QFileInfo::exists(paths.WorkFolder));

        QCOMPARE(contents(cli, series, paths.SeriesDllPath, plain), seriesBefore);
        QCOMPARE(contents(cli, forgen, paths.ForgenDllPath, plain), forgenBefore);
        int exitCode = -1;
        run(cli, {QStringLiteral("unseal"), QStringLiteral("settings"), paths.SettingsIniPath, plain}, &exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY(readFile(plain).contains("Lang=1"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateRun)
#include "tst_updaterun.moc"
