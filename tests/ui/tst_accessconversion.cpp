// An earlier installation's folder (Access catalogue, sealed with either key) opened by the
// program: one question, then the converted catalogue, and no question at the next start.

#include "app/Startup.h"
#include "app/uSettings.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "ui/AccessCatalogueConversion.h"
#include "ui/MainWindow.h"
#include "ui/PictureBox.h"
#include "ui/SeriesGrid.h"
#include "ui/widgets/MessageBox.h"
#include "ui/widgets/ScriptedPrompter.h"
#include "TestSupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace uSettings;

namespace {

// One start of the program on a folder, its message boxes answered by a script.
struct Run
{
    // The scripted answers are queued before Startup exists, so the conversion question, asked
    // during prepare, takes them in order; the conversion and the window's message box share this
    // one prompter.
    explicit Run(const QString &folder, const QList<MessageButton> &answers)
        : conversion(&prompter)
    {
        for (const MessageButton answer : answers)
            prompter.answer(answer);
        startup = std::make_unique<Startup>(folder, notifier);
        // The conversion must be attached before prepare, which is where an Access catalogue is
        // detected and converted.
        startup->setCatalogueConversion(&conversion);
        exitCode = startup->prepare({});
        // A set exit code means the start ended, so data and window stay null and find must not be
        // used.
        if (exitCode)
            return;
        data = std::make_unique<DataModule>(folder, notifier);
        window = std::make_unique<MainWindow>(*data, folder, notifier);
        window->messageBox()->setPrompter(&prompter);
        window->show();
    }

    // The window goes before the data module it reads, and both go before startup; notifier,
    // prompter and conversion are declared first and therefore outlive all three.
    ~Run()
    {
        window.reset();
        data.reset();
        startup.reset();
    }

    // Looks up a child of the main window by object name; this needs a window, so it is valid only
    // when exitCode is empty.
    template <typename T> T *find(const QString &name) const { return window->findChild<T *>(name); }

    RecordingNotifier notifier;
    ScriptedPrompter prompter;
    AccessCatalogueConversion conversion;
    std::unique_ptr<Startup> startup;
    // std::nullopt means prepare let the program go on to open its window.
    std::optional<int> exitCode;
    std::unique_ptr<DataModule> data;
    std::unique_ptr<MainWindow> window;
};

// English, with a window position and a sort order of its own (by name, descending).
const QByteArray Settings = "[General]\r\nLang=3\r\nLeft=40\r\nTop=30\r\nAtAscendent=0\r\nAtDescendant=1\r\n"
                            "AtFormato=0\r\nAtGenero=0\r\nAtNomeOriginal=0\r\nAtNomeSerie=1\r\nAtNumber=0\r\n"
                            "AtProducer=0\r\nAtSeasons=0\r\nAtYear=0\r\nAtSatisfaction=0\r\n";

QStringList sealedFiles(const QString &folder)
{
    // Lists only files, hidden ones included, sorted by name by default; the tests rely on that
    // order when comparing with literal lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class AccessConversionTest : public QObject
{
    Q_OBJECT

private slots:
    void anEarlierInstallationOpensAfterOneQuestion_data()
    {
        // The key strength travels as an int through the data column and is cast back in the test.
        QTest::addColumn<int>("key");
        QTest::newRow("40-bit key") << int(SealKeyStrength::Rc4With40BitKey);
        QTest::newRow("128-bit key") << int(SealKeyStrength::Rc4With128BitKey);
    }

    void anEarlierInstallationOpensAfterOneQuestion()
    {
        QFETCH(int, key);
        QTemporaryDir folder;
        if (!writeAccessInstallation(folder.path(), SealKeyStrength(key), Settings))
            QSKIP("the shared Access corpus is absent");
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // Original sealed bytes, read before the run so the kept copies can be compared with them
        // afterwards.
        const QByteArray forgen = readFile(paths.ForgenDllPath);
        const QByteArray series = readFile(paths.SeriesDllPath);

        {
            // A scope of its own, so this run's window, data and startup are destroyed before the
            // folder is listed and the program starts again.
            Run run(folder.path(), {MessageButton::Yes});
            QCOMPARE(run.exitCode, std::nullopt);
            // Exactly one prompt, the conversion question, answered Yes by the script.
            QCOMPARE(run.prompter.requests.size(), 1);
            const MessageRequest &question = run.prompter.requests[0];
            QCOMPARE(question.caption, QStringLiteral("Attention"));
            QVERIFY(question.text.contains(QStringLiteral("Do you want to convert it now?")));
            QCOMPARE(question.buttons, QList<MessageButton>({MessageButton::Yes, MessageButton::No}));
            QCOMPARE(question.titles, QStringList({"Yes", "No"}));
            QCOMPARE(question.defaultButton(), MessageButton::Yes);
            // Conversion succeeded without any notice being recorded.
            QVERIFY(run.notifier.notices.isEmpty());

            // The originals are kept beside the converted files.
            QCOMPARE(readFile(paths.ForgenDllPath + ".access"), forgen);
            QCOMPARE(readFile(paths.SeriesDllPath + ".access"), series);

            // The grid shows every series, in the settings' order (by name, descending).
            QAbstractItemModel *grid = run.find<SeriesGrid>("JvDBGrid")->model();
            QCOMPARE(grid->rowCount(), 6);
            // After opening, the current record is the first in name-descending order.
            QCOMPARE(run.data->qrySeries->FieldByName("nome_serie").AsString(), QStringLiteral("Sem Género"));
            QStringList names;
            // Every cell of every row is gathered, so the names below are found in whichever
            // column shows them.
            for (int row = 0; row < grid->rowCount(); ++row) {
                for (int column = 0; column < grid->columnCount(); ++column)
                    names << grid->index(row, column).data().toString();
            }
            QVERIFY(names.contains(QStringLiteral("Fronteira D'Ouro")));
            QVERIFY(names.contains(QStringLiteral("Clássicos & Cª")));
            QCOMPARE(run.window->pos(), QPoint(40, 30));

            // A picture (the one unwrapped from its OLE object) and a synopsis.
            QVERIFY(run.data->qrySeries->Locate("PK", 6));
            QCOMPARE(run.find<PictureBox>("JvDBImage")->image().size(), QSize(16, 16));
            QVERIFY(run.data->qrySeries->Locate("PK", 1));
            QCOMPARE(run.find<PictureBox>("JvDBImage")->image().size(), QSize(64, 48));
            QVERIFY(run.find<QTextEdit>("JvDBRichEdit")->toPlainText().contains(
                QStringLiteral("a família Araújo guarda um segredo com décadas")));
            QVERIFY(run.data->qrySeries->Locate("PK", 3));
            // The synopsis length, in characters, of record 3.
            QCOMPARE(run.data->qrySeries->FieldByName("texto").AsString().size(), 19085);
        }
        // Exactly five files remain: the settings, the two converted databases and the two kept
        // originals with the .access suffix.
        QCOMPARE(sealedFiles(folder.path()),
                 QStringList({"DaZoveri.ini", "forgen.dll", "forgen.dll.access", "series.dll", "series.dll.access"}));

        // The next start opens the converted catalogue without a question.
        Run again(folder.path(), {});
        QCOMPARE(again.exitCode, std::nullopt);
        QVERIFY(again.prompter.requests.isEmpty());
        QCOMPARE(again.data->qrySeries->RecordCount(), 6);
        // The second start leaves the kept original byte for byte as it was.
        QCOMPARE(readFile(paths.SeriesDllPath + ".access"), series);
    }

    void aStartThatEndedAtTheQuestionLeavesNothingToRecover()
    {
        QTemporaryDir folder;
        if (!writeAccessInstallation(folder.path(), SealKeyStrength::Rc4With40BitKey, Settings))
            QSKIP("the shared Access corpus is absent");
        // What a start killed while it asked leaves in the work folder: the unsealed Access files.
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // Recreates the work folder state of an interrupted start: unsealed copies of all three
        // pairs, with no converted files.
        QVERIFY(QDir().mkpath(paths.WorkFolder));
        for (const PairId id : {PairId::Settings, PairId::Forgen, PairId::Series}) {
            const SealedPair files = pair(paths, id);
            unsealRecognised(files.sealed, files.plain, files.passPhrase, id != PairId::Settings);
        }

        Run run(folder.path(), {MessageButton::Yes});
        QCOMPARE(run.exitCode, std::nullopt);
        QCOMPARE(run.prompter.requests.size(), 1);
        QVERIFY(run.notifier.notices.isEmpty());
        QCOMPARE(run.data->qrySeries->RecordCount(), 6);
        // Recovery leaves no damaged or backup files behind in the folder.
        QVERIFY(QDir(folder.path()).entryList({"*.damaged*", "*.bak"}, QDir::Files).isEmpty());
    }

    void answeringNoChangesNothing()
    {
        QTemporaryDir folder;
        if (!writeAccessInstallation(folder.path(), SealKeyStrength::Rc4With40BitKey, Settings))
            QSKIP("the shared Access corpus is absent");
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        const QByteArray series = readFile(paths.SeriesDllPath);
        const QStringList files = sealedFiles(folder.path());

        Run run(folder.path(), {MessageButton::No});
        // Answering No ends the start as Failed, with the folder, the sealed bytes and the work
        // folder all left as they were.
        QCOMPARE(run.exitCode, std::optional<int>(Startup::Failed));
        QCOMPARE(run.prompter.requests.size(), 1);
        QVERIFY(run.notifier.notices.isEmpty());
        QCOMPARE(sealedFiles(folder.path()), files);
        QCOMPARE(readFile(paths.SeriesDllPath), series);
        // No Access working copies remain in the work folder, hidden ones included.
        QVERIFY(QDir(paths.WorkFolder).entryList({"*.mdb*"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    void aCatalogueThatCannotBeReadIsToldAndLeftAlone()
    {
        QTemporaryDir folder;
        if (!writeAccessInstallation(folder.path(), SealKeyStrength::Rc4With128BitKey, "[General]\r\nLang=2\r\n"))
            QSKIP("the shared Access corpus is absent");
        // A series database from which the table serie is missing: the vocabularies' file.
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // The series file is replaced by the vocabularies' database, sealed with the series pass
        // phrase and a 40-bit key while forgen keeps its 128-bit key, so unsealing succeeds but
        // reading the table fails.
        QFile::remove(paths.SeriesDllPath);
        cryptFileWithKey(sharedDataPath("corpus/mdb/legacy-forgen.mdb"), paths.SeriesDllPath, SeriesPassPhrase,
                         SealKeyStrength::Rc4With40BitKey);
        const QByteArray forgen = readFile(paths.ForgenDllPath);
        const QByteArray series = readFile(paths.SeriesDllPath);
        const QStringList files = sealedFiles(folder.path());

        Run run(folder.path(), {MessageButton::Yes});
        QCOMPARE(run.exitCode, std::optional<int>(Startup::Failed));
        // Two prompts: the conversion question, then the failure message.
        QCOMPARE(run.prompter.requests.size(), 2);
        const MessageRequest &told = run.prompter.requests[1];
        // The caption is German because the settings hold Lang=2.
        QCOMPARE(told.caption, QStringLiteral("Achtung"));
        QVERIFY(told.text.startsWith(QStringLiteral("Der Katalog konnte nicht umgewandelt werden:")));
        QVERIFY(told.text.contains(QStringLiteral("hat keine Tabelle 'serie'"))); // the reason in the reader's language too
        QCOMPARE(told.buttons, QList<MessageButton>({MessageButton::Ok}));
        QCOMPARE(sealedFiles(folder.path()), files);
        QCOMPARE(readFile(paths.ForgenDllPath), forgen);
        QCOMPARE(readFile(paths.SeriesDllPath), series);
        QVERIFY(QDir(paths.WorkFolder).entryList({"*.mdb*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_MAIN(AccessConversionTest)
#include "tst_accessconversion.moc"
