/*
 * Tests how ProgramLocation picks the folder a run keeps its data in, and what prepare puts there.
 * Installation builds a temporary tree with usr/bin, a share folder holding template forgen.dll
 * and series.dll, and a user data home; forExecutable takes the bin folder and that home and
 * chooses a portable or an installed layout. Other cases check the version text and the --version
 * output, XDG_DATA_HOME handling, owner-only permissions on seeded files, the sealed DaZoveri.ini
 * written at a first start, and the problem reported when the data folder cannot be made.
 */
#include "FakeSettingsWindow.h"
#include "TestSupport.h"
#include "app/ProgramLocation.h"
#include "app/Version.h"
#include "app/uSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Which folder a run keeps its catalogue in, and the first start of an installed program.
class ProgramLocationTest : public QObject
{
    Q_OBJECT

    // <root>/usr/bin and <root>/usr/share/quindrelo with the template files, as an installation.
    struct Installation
    {
        // Removed with the object, so each test works on a fresh tree.
        QTemporaryDir root;
        QString bin() const { return root.filePath("usr/bin"); }
        QString templates() const { return root.filePath("usr/share/quindrelo"); }
        // The user data home handed to forExecutable; it lies inside the temporary root, so the
        // test touches nothing outside it.
        QString home() const { return root.filePath("home/.local/share"); }

        Installation()
        {
            QDir().mkpath(bin());
            QDir().mkpath(templates());
            // Short marker contents that the seeding test compares byte for byte after prepare has
            // copied them.
            writeFile(templates() + "/forgen.dll", "vocabularies");
            writeFile(templates() + "/series.dll", "empty catalogue");
        }
    };

private slots:
    void versionTextJoinsTheFourNumbers()
    {
        // Text must be the four numbers joined by dots; with major 1, minor 2, release 3 and build
        // 4 it would read 1.2.3.4.
        QCOMPARE(QLatin1String(ProgramVersion::Text),
                 QStringLiteral("%1.%2.%3.%4")
                     .arg(ProgramVersion::Major)
                     .arg(ProgramVersion::Minor)
                     .arg(ProgramVersion::Release)
                     .arg(ProgramVersion::Build));
    }

    void theProgramPrintsItsVersion()
    {
        // The directory macro is joined to the file name as adjacent string literals; when no
        // executable is found there, the test is skipped instead of failed.
        const QString program = QStringLiteral(QUINDRELO_PROGRAM_DIR "/quindrelo");
        if (!QFileInfo(program).isExecutable())
            QSKIP("the program is not built");
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY"); // no window system needed
        // With DISPLAY and QT_QPA_PLATFORM removed, --version must still exit with code 0 and
        // print exactly the name, a space, the version text and a newline.
        environment.remove("QT_QPA_PLATFORM");
        run.setProcessEnvironment(environment);
        run.start(program, {"--version"});
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(run.readAllStandardOutput(), QByteArray("Quindrelo ") + ProgramVersion::Text + "\n");
    }

    // Rows give whether the bin folder has its own forgen.dll, whether the template forgen.dll
    // stays installed, and whether the location must count as installed; only the template-only
    // row is installed, so a catalogue beside the executable wins even over a template.
    void aFolderWithItsCatalogueIsPortable_data()
    {
        QTest::addColumn<bool>("catalogueBeside");
        QTest::addColumn<bool>("templateInstalled");
        QTest::addColumn<bool>("installed");
        QTest::newRow("catalogue beside, no template") << true << false << false;
        // A program folder copied out of an installation keeps its own catalogue.
        QTest::newRow("catalogue beside and a template") << true << true << false;
        QTest::newRow("template only") << false << true << true;
        // Neither: the start reports the missing forgen.dll in the program folder, as always.
        QTest::newRow("neither") << false << false << false;
    }

    void aFolderWithItsCatalogueIsPortable()
    {
        QFETCH(bool, catalogueBeside);
        QFETCH(bool, templateInstalled);
        QFETCH(bool, installed);
        Installation installation;
        if (catalogueBeside)
            writeFile(installation.bin() + "/forgen.dll", "own");
        if (!templateInstalled)
            QFile::remove(installation.templates() + "/forgen.dll");

        const ProgramLocation location = ProgramLocation::forExecutable(installation.bin(), installation.home());
        QCOMPARE(location.isInstalled(), installed);
        // Installed: data goes to <home>/Quindrelo and the templates come from the share folder;
        // otherwise the bin folder itself holds the data and the template folder is empty.
        QCOMPARE(location.dataFolder, installed ? installation.home() + "/Quindrelo" : installation.bin());
        QCOMPARE(location.templateFolder, installed ? installation.templates() : QString());
    }

    void userDataHomeFollowsXdgWhenAbsolute_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/srv/people/ana/data") << QStringLiteral("/srv/people/ana/data");
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.local/share";
        QTest::newRow("relative, ignored") << QByteArray("data") << QDir::homePath() + "/.local/share";
    }

    void userDataHomeFollowsXdgWhenAbsolute()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        // The variable is restored before the comparison, so a failing QCOMPARE, which returns at
        // once, cannot leave the changed environment to later tests.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        if (xdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", xdg);
        const QString home = ProgramLocation::userDataHome();
        if (saved.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", saved);
        QCOMPARE(home, expected);
    }

    void theFirstStartSeedsAPrivateDataFolder()
    {
        Installation installation;
        const ProgramLocation location = ProgramLocation::forExecutable(installation.bin(), installation.home());
        // No ProgramText means success; prepare has made the data folder and copied both templates
        // into it.
        QCOMPARE(location.prepare(), std::nullopt);
        // Owner only: no bits for the group or others.
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QCOMPARE(QFileInfo(location.dataFolder).permissions() & (ownerOnly | 0x0077), ownerOnly);
        QCOMPARE(readFile(location.dataFolder + "/forgen.dll"), QByteArray("vocabularies"));
        QCOMPARE(readFile(location.dataFolder + "/series.dll"), QByteArray("empty catalogue"));
        QCOMPARE(QFileInfo(location.dataFolder + "/series.dll").permissions() & 0x0077, QFile::Permissions());

        // Later starts keep the user's catalogue.
        writeFile(location.dataFolder + "/series.dll", "my series");
        // A second prepare leaves files that are already there as they are.
        QCOMPARE(location.prepare(), std::nullopt);
        QCOMPARE(readFile(location.dataFolder + "/series.dll"), QByteArray("my series"));

        // A lost series.dll is not replaced by an empty catalogue behind the user's back: the
        // start reports it.
        QFile::remove(location.dataFolder + "/series.dll");
        // prepare still reports no problem and copies nothing, so the missing file is left for the
        // start to notice.
        QCOMPARE(location.prepare(), std::nullopt);
        QVERIFY(!QFileInfo::exists(location.dataFolder + "/series.dll"));
    }

    // Settings in the data folder after the first start: the defaults unless the template or a
    // start that stopped before forgen.dll was copied brought some.
    void theFirstStartWritesTheSettings_data()
    {
        QTest::addColumn<QByteArray>("fromTemplate"); // plain; empty: none
        QTest::addColumn<QByteArray>("alreadyThere");
        QTest::newRow("none: the defaults") << QByteArray() << QByteArray();
        QTest::newRow("the template's") << QByteArray("[General]\nLang=2\n") << QByteArray();
        QTest::newRow("an earlier start's") << QByteArray() << QByteArray("[General]\nLang=5\n");
    }

    void theFirstStartWritesTheSettings()
    {
        QFETCH(QByteArray, fromTemplate);
        QFETCH(QByteArray, alreadyThere);
        Installation installation;
        const ProgramLocation location = ProgramLocation::forExecutable(installation.bin(), installation.home());
        const QString settings = location.dataFolder + "/DaZoveri.ini";
        // Writes plain settings to a scratch file in the root and seals it with the settings pass
        // phrase at the given path, the form DaZoveri.ini is stored in.
        const auto seal = [&installation](const QByteArray &plain, const QString &sealed) {
            writeFile(installation.root.filePath("plain.ini"), plain);
            uSettings::CryptFile(installation.root.filePath("plain.ini"), sealed, uSettings::SettingsPassPhrase, true);
        };
        if (!fromTemplate.isEmpty())
            seal(fromTemplate, installation.templates() + "/DaZoveri.ini");
        if (!alreadyThere.isEmpty()) {
            // The data folder is made first so that the earlier start's sealed settings can lie
            // there before prepare runs.
            QVERIFY(QDir().mkpath(location.dataFolder));
            seal(alreadyThere, settings);
        }

        QCOMPARE(location.prepare(), std::nullopt);
        const std::optional<QByteArray> plain = uSettings::unsealedSettings(settings);
        QVERIFY(plain);
        // After prepare the folder holds exactly the settings file and the two catalogue files, in
        // name order.
        QCOMPARE(QDir(location.dataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"DaZoveri.ini", "forgen.dll", "series.dll"}));
        // At most one input is set in each row, so their concatenation is the one expected
        // content: settings already present or from the template are taken over unchanged.
        if (!(fromTemplate + alreadyThere).isEmpty()) {
            QCOMPARE(*plain, fromTemplate + alreadyThere);
            return;
        }
        QCOMPARE(QFileInfo(settings).permissions() & 0x0077, QFile::Permissions());
        // The defaults, and no place or size: the first window is centred at its designed size.
        writeFile(installation.root.filePath("seeded.ini"), *plain);
        // The window starts at position 40,50 with language 3 and other choices ticked, values
        // unlike the defaults, so each comparison below shows what the settings set.
        FakeSettingsWindow window(QPoint(40, 50));
        window.language = 3;
        window.choose("AtDescendant", "AtYear");
        QVERIFY(!LoadSettings(window, installation.root.filePath("seeded.ini")));
        // The defaults give language 1 and tick only AtAscendent and AtNumber, replacing the
        // choices made above.
        QCOMPARE(window.language, 1);
        QCOMPARE(window.checked(FakeSettingsWindow::Directions), QStringList({"AtAscendent"}));
        QCOMPARE(window.checked(FakeSettingsWindow::Attributes), QStringList({"AtNumber"}));
        // The position stays 40,50 and the size becomes the designed one, since the defaults carry
        // neither place nor size.
        QCOMPARE(window.position, QPoint(40, 50));
        QCOMPARE(window.size, FakeSettingsWindow::DesignedSize);
        QVERIFY(!window.maximized);
    }

    // A portable folder is the user's own: a start there tells of missing settings as it always has.
    void aPortableFolderGetsNoSettings()
    {
        Installation installation;
        // A forgen.dll beside the executable makes the location portable, so prepare must write no
        // settings there.
        writeFile(installation.bin() + "/forgen.dll", "own");
        const ProgramLocation location = ProgramLocation::forExecutable(installation.bin(), installation.home());
        QCOMPARE(location.prepare(), std::nullopt);
        QVERIFY(!QFileInfo::exists(installation.bin() + "/DaZoveri.ini"));
    }

    void aDataFolderThatCannotBeMadeIsReported()
    {
        Installation installation;
        // A plain file at the home path makes creating the data folder beneath it fail.
        writeFile(installation.root.filePath("blocked"), "a file where the folder should go");
        const ProgramLocation location =
            ProgramLocation::forExecutable(installation.bin(), installation.root.filePath("blocked"));
        const std::optional<ProgramText> problem = location.prepare();
        QVERIFY(problem);
        // The problem is checked by its name, not by its displayed text.
        QCOMPARE(problem->name(), "DataFolderNotCreated");
    }
};

QTEST_MAIN(ProgramLocationTest)
#include "tst_programlocation.moc"
