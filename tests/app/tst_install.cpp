/*
 * Installs the build into a temporary prefix with cmake --install, once in initTestCase, then
 * checks the installed tree. The checks cover the files and icon sizes, the release version in the
 * metadata, the --version output of both programs, and a first run of the GUI program. That run
 * points XDG_DATA_HOME into the temporary root, so each data row gets its own data folder. A
 * sorted snapshot of the prefix taken before the run must equal one taken after it.
 */
#include "TestSupport.h"
#include "app/Version.h"
#include "app/uSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>

using namespace uSettings;

// `cmake --install` of this build into a temporary prefix, and a first run of the installed
// program: it keeps the user's catalogue in the user's own data folder and writes nothing under
// the prefix.
class InstallTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Set by initTestCase; every later slot reads the installed tree under it.
    QString m_prefix;

    // Every file under a folder with its size and modification time, to see that nothing changed.
    static QStringList snapshot(const QString &folder)
    {
        QStringList entries;
        // Hidden entries and subfolders count too, so a stray dot-file written anywhere in the
        // prefix shows up.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            entries << QStringLiteral("%1 %2 %3")
                           .arg(info.filePath())
                           .arg(info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch());
        }
        // Sorted so that two snapshots compare equal whatever order the iterator visits the files
        // in.
        entries.sort();
        return entries;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_prefix = m_root.filePath("prefix");
        QProcess install;
        // Channels are merged so that a failure message carries cmake's errors as well as its
        // normal output.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(QUINDRELO_CMAKE_COMMAND),
                      {"--install", QStringLiteral(QUINDRELO_BINARY_DIR), "--prefix", m_prefix});
        // The install gets up to two minutes.
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    void putsEveryFileInItsUsualPlace()
    {
        const QString id = QStringLiteral("example.quindrelo.Quindrelo");
        QStringList expected = {"bin/quindrelo",
                                "bin/quindrelo-cli",
                                "share/quindrelo/forgen.dll",
                                "share/quindrelo/series.dll",
                                "share/applications/" + id + ".desktop",
                                "share/metainfo/" + id + ".metainfo.xml",
                                "share/icons/hicolor/scalable/apps/" + id + ".svg"};
        // Eight PNG sizes, each in a folder named like 48x48 for size 48, in addition to the
        // scalable SVG listed above.
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id);
        for (const QString &file : expected)
            QVERIFY2(QFileInfo(m_prefix + '/' + file).isFile(), qPrintable(file));
        QVERIFY(QFileInfo(m_prefix + "/bin/quindrelo").isExecutable());
        // Three of the icons are decoded to show that each file's pixels match the size its folder
        // names.
        for (const int size : {16, 48, 256}) {
            const QImage icon(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/%3.png").arg(m_prefix).arg(size).arg(id));
            QCOMPARE(icon.size(), QSize(size, size));
        }
        // Nothing of a catalogue beside the executables.
        QCOMPARE(QDir(m_prefix + "/bin").entryList(QDir::Files), QStringList({"quindrelo", "quindrelo-cli"}));
    }

    void theMetadataNamesThisVersionAsTheNewestRelease()
    {
        QFile metainfo(m_prefix + "/share/metainfo/example.quindrelo.Quindrelo.metainfo.xml");
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&metainfo);
        // The empty loop reads tokens until the first release start element. If there is none, it
        // stops at the end, the version read is empty and the comparison fails.
        while (!xml.atEnd() && !(xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"release")) {
        }
        QVERIFY(!xml.hasError());
        // The first release listed is the one taken as the newest.
        QCOMPARE(xml.attributes().value("version").toString(), QLatin1String(ProgramVersion::Text));
    }

    void installedProgramsTellTheirVersion()
    {
        for (const char *program : {"quindrelo", "quindrelo-cli"}) {
            QProcess run;
            run.start(m_prefix + "/bin/" + program, {"--version"});
            QVERIFY(run.waitForFinished(10000));
            // The GUI program prints its name capitalised and the command-line one in lower case,
            // each followed by a space, the version and a newline.
            QCOMPARE(run.readAllStandardOutput(), QByteArray(program == QByteArray("quindrelo") ? "Quindrelo " : "quindrelo-cli ")
                                                      + ProgramVersion::Text + "\n");
        }
    }

    // A notice waiting for an answer would keep the run from opening the catalogue.
    void theFirstRunKeepsTheCatalogueInTheUsersDataFolder_data()
    {
        QTest::addColumn<QByteArray>("settingsBrought"); // plain; empty: a new user
        QTest::addColumn<QByteArray>("language");
        // With no settings brought, the language line written is the default Lang=1.
        QTest::newRow("a new user: the default settings") << QByteArray() << QByteArray("Lang=1");
        // A brought setting of Lang=3 must survive the first run.
        QTest::newRow("settings the user brought") << QByteArray("[General]\nLang=3\n") << QByteArray("Lang=3");
    }

    void theFirstRunKeepsTheCatalogueInTheUsersDataFolder()
    {
        QFETCH(QByteArray, settingsBrought);
        QFETCH(QByteArray, language);
        // Each row gets its own home under the temporary root, named from the data tag, so the
        // second row never sees the first row's folder.
        const QString dataHome = m_root.filePath(QStringLiteral("home-%1/.local/share").arg(QTest::currentDataTag()));
        const QString dataFolder = dataHome + "/Quindrelo";
        const ProgramPaths paths = ProgramPaths::forFolder(dataFolder);
        if (!settingsBrought.isEmpty()) {
            QVERIFY(QDir().mkpath(dataFolder));
            writeFile(m_root.filePath("settings.plain"), settingsBrought);
            // The plain settings are placed in the data folder in their encrypted form, the way a
            // returning user would bring them.
            CryptFile(m_root.filePath("settings.plain"), paths.SettingsIniPath, SettingsPassPhrase, true);
        }
        const QStringList installedBefore = snapshot(m_prefix);

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // XDG_DATA_HOME moves the user's data folder into the temporary root.
        environment.insert("XDG_DATA_HOME", dataHome);
        run.setProcessEnvironment(environment);
        run.start(m_prefix + "/bin/quindrelo", {});
        QVERIFY(run.waitForStarted());
        // The working series file appearing shows that the run has opened the catalogue; this may
        // take up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(paths.SeriesMdbPath), 10000);
        // Masking with 0x0077 keeps the group and other bits of Qt's permission flags, and none of
        // them may be set on the data folder.
        QCOMPARE(QFileInfo(dataFolder).permissions() & 0x0077, QFile::Permissions());
        QVERIFY(QFileInfo(paths.WorkFolder).isDir());
        QTest::qWait(500); // let the window come up
        ::kill(run.processId(), SIGTERM);
        // After SIGTERM the run must end normally with code 0 and its work folder gone, which
        // shows the signal leads to an orderly shutdown.
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);

        QVERIFY(!QFileInfo::exists(paths.WorkFolder));
        // After the run, the data folder holds only the settings and the two sealed files.
        QCOMPARE(QDir(dataFolder).entryList(QDir::Files), QStringList({"DaZoveri.ini", "forgen.dll", "series.dll"}));
        // The sealed series file opens with the built-in passphrase and yields an SQLite database.
        QCOMPARE(int(unsealRecognised(paths.SeriesDllPath, m_root.filePath("check.mdb"), SeriesPassPhrase, true).kind),
                 int(PlainKind::SQLite));
        const std::optional<QByteArray> settings = unsealedSettings(paths.SettingsIniPath);
        QVERIFY(settings);
        QVERIFY2(settings->contains(language), settings->constData());
        // The prefix is exactly as installed: no file added, resized or touched.
        QCOMPARE(snapshot(m_prefix), installedBefore);
    }
};

QTEST_MAIN(InstallTest)
#include "tst_install.moc"
