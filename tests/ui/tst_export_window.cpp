/*
 * Tests File ▸ Export… and File ▸ Import… through the window's actions, with a scripted file
 * chooser and prompter standing in for the dialogs. Every answer is queued before the action is
 * triggered, and pendingAnswers being 0 afterwards shows that each queued answer was used. The
 * export checks cover quoting for each format, the UTF-8 byte order mark on CSV, the picture and
 * synopsis files written beside the target, replacing existing files, and refusing the program
 * folder. The import checks cover the order and wording of the questions, the rows added, the
 * count label, and that a pending change is saved first.
 */
#include "data/Dataset.h"
#include "ui/ActionList.h"
#include "ui/widgets/ScriptedFileChooser.h"
#include "WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// File ▸ Export… and File ▸ Import… in the shown window: the file asked for, the questions, the
// series written or added with a changed one saved first, the count following the rows.
class ExportWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void exportsEverySeriesSavingAChangeFirst_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withFiles");
        QTest::newRow("csv with pictures and synopses") << "catalogue.csv" << true;
        QTest::newRow("json alone") << "catalogue.json" << false;
    }

    void exportsEverySeriesSavingAChangeFirst()
    {
        QFETCH(QString, file);
        QFETCH(bool, withFiles);
        WindowFixture run(3, 1);
        QVERIFY(run.isValid());
        ScriptedFileChooser chooser;
        run.window->setFileChooser(&chooser);
        // The temporary folder and everything exported into it are removed when it goes out of
        // scope.
        QTemporaryDir outside; // an export never writes into the program folder
        const QString target = QDir(outside.path()).filePath(file);
        chooser.answer(target);
        // The first answer decides whether pictures and synopses are written beside the catalogue;
        // Ok then acknowledges the final message.
        run.prompter.answer(withFiles ? MessageButton::Yes : MessageButton::No);
        run.prompter.answer(MessageButton::Ok);

        run.series()->Edit();
        // A name with a comma and quotes tests the escaping: CSV wraps the field in quotes and
        // doubles the inner ones, while JSON escapes them with backslashes.
        run.series()->setValue("nome_serie", QStringLiteral("Série, \"nova\""));
        run.window->actionList()->updateActions();
        run.window->findChild<QAction *>("ActionExport")->trigger();

        // The pending edit has been saved by the export, so the dataset is no longer editing.
        QVERIFY(!run.series()->isEditing());
        QCOMPARE(run.prompter.pendingAnswers(), 0);
        QCOMPARE(chooser.requests.size(), 1);
        QCOMPARE(chooser.requests[0].title, QStringLiteral("Exportar o catálogo"));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QVERIFY(bytes.contains(file.endsWith(".csv") ? QByteArray("\"Série, \"\"nova\"\"\"")
                                                     : QByteArray("Série, \\\"nova\\\"")));
        // Only the CSV file starts with the UTF-8 byte order mark.
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), file.endsWith(".csv"));
        const QDir folder(outside.path());
        QCOMPARE(!folder.entryList({"*.bmp"}).isEmpty(), withFiles);
        QCOMPARE(!folder.entryList({"*.rtf"}).isEmpty(), withFiles);
        // The count of 3 includes the series that was being changed when the export started.
        QVERIFY(run.prompter.requests.last().text.startsWith(QStringLiteral("3 séries exportadas para")));
    }

    void asksBeforeReplacingFilesAndRefusesTheProgramFolder_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QList<MessageButton>>("answers");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a picture beside it exists: not replaced")
            << "beside" << QList<MessageButton>{MessageButton::Yes, MessageButton::No} << false;
        QTest::newRow("a picture beside it exists: replaced")
            << "beside" << QList<MessageButton>{MessageButton::Yes, MessageButton::Yes, MessageButton::Ok} << true;
        QTest::newRow("the catalogue's own folder: refused before any question")
            << "program folder" << QList<MessageButton>{} << false;
    }

    void asksBeforeReplacingFilesAndRefusesTheProgramFolder()
    {
        QFETCH(QString, situation);
        QFETCH(QList<MessageButton>, answers);
        QFETCH(bool, replaced);
        WindowFixture run(3, 1);
        QVERIFY(run.isValid());
        ScriptedFileChooser chooser;
        run.window->setFileChooser(&chooser);
        QTemporaryDir outside;
        const bool inProgramFolder = situation == "program folder";
        // In the program folder the target is series.dll, whose bytes are read first so the test
        // can prove they are left as they were.
        const QString target = inProgramFolder ? run.folder.filePath("series.dll") : QDir(outside.path()).filePath("out.csv");
        const QByteArray sealed = inProgramFolder ? readFile(target) : QByteArray();
        // A "1.bmp" holding the 4 bytes "mine" sits where an exported picture would be written,
        // which triggers the replace question.
        const QString userPicture = QDir(outside.path()).filePath("1.bmp");
        QFile picture(userPicture);
        QVERIFY(picture.open(QIODevice::WriteOnly) && picture.write("mine") == 4);
        picture.close();
        chooser.answer(target);
        for (const MessageButton answer : answers)
            run.prompter.answer(answer);

        run.window->findChild<QAction *>("ActionExport")->trigger();

        QCOMPARE(run.prompter.pendingAnswers(), 0);
        if (inProgramFolder) {
            QCOMPARE(readFile(target), sealed); // refused, and the refusal said so in the user's language
            QCOMPARE(run.notifier.notices.size(), 1);
            QVERIFY2(run.notifier.notices[0].text.contains("series.dll"), qPrintable(run.notifier.notices[0].text));
            return;
        }
        // The second request is the replace question, and it must name the clashing picture with
        // native separators.
        const QString question = run.prompter.requests[1].text;
        QVERIFY2(question.contains(QDir::toNativeSeparators(userPicture)), qPrintable(question));
        QCOMPARE(readFile(userPicture) != "mine", replaced);
        // The catalogue file is written only when the user agrees to replace the picture.
        QCOMPARE(QFileInfo::exists(target), replaced);
    }

    void importsAfterAsking_data()
    {
        // What the file holds, the answers given, the questions asked, the series afterwards.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<MessageButton>>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<int>("series");
        // The genre cell holds a comma inside quotes; once imported it is stored under the
        // catalogue's own genre names, as the final check shows.
        const QByteArray good = "nome_serie,genero\r\nNova,\"Action, Komödie\"\r\n";
        QTest::newRow("good rows: added at once") << good << QList<MessageButton>{MessageButton::Ok}
                                                  << QStringList{"1 séries importadas de"} << 4;
        const QByteArray mixed = good + "Outra,Telenovela\r\n";
        // Two rows, the second with an unknown genre; Yes imports the good one, and No on the next
        // row adds nothing.
        QTest::newRow("a bad row, left out") << mixed << QList<MessageButton>{MessageButton::Yes, MessageButton::Ok}
                                             << QStringList{"Não é possível importar 1 das 2 séries do ficheiro:\n\nlinha 2: o género 'Telenovela' é desconhecido",
                                                            "1 séries importadas de"}
                                             << 4;
        QTest::newRow("a bad row, nothing added") << mixed << QList<MessageButton>{MessageButton::No}
                                                  << QStringList{"Não é possível importar 1 das 2"} << 3;
        // PK 1 is already used by one of the three series; Yes gives the row a new number, while
        // No leaves no row that can be imported.
        const QByteArray existing = "PK,nome_serie\r\n1,Repetida\r\n";
        QTest::newRow("a number in use, renumbered") << existing << QList<MessageButton>{MessageButton::Yes, MessageButton::Ok}
                                                     << QStringList{"1 séries do ficheiro têm números", "1 séries importadas de"} << 4;
        QTest::newRow("a number in use, kept out") << existing << QList<MessageButton>{MessageButton::No, MessageButton::Ok}
                                                   << QStringList{"1 séries do ficheiro têm números",
                                                                  "Nenhuma série do ficheiro pode ser importada:\n\nlinha 1: a série 1 já existe"}
                                                   << 3;
        // Bytes that are not valid UTF-8 make the whole file refused before any question, so
        // nothing is queued or asked.
        QTest::newRow("not UTF-8: the file refused whole") << QByteArray("nome_serie\r\nAc\xE7\xE3o\r\n")
                                                           << QList<MessageButton>{} << QStringList{} << 3;
    }

    void importsAfterAsking()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<MessageButton>, answers);
        QFETCH(QStringList, asked);
        QFETCH(int, series);
        WindowFixture run(3, 0);
        QVERIFY(run.isValid());
        const QString source = run.folder.filePath("import.csv");
        QFile written(source);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(file);
        written.close();
        ScriptedFileChooser chooser;
        run.window->setFileChooser(&chooser);
        chooser.answer(source);
        for (MessageButton answer : answers)
            run.prompter.answer(answer);
        // A change waiting in the window is saved, not lost.
        run.series()->Edit();
        run.series()->setValue("nome_serie", QStringLiteral("Mudada"));
        run.window->actionList()->updateActions();

        run.window->findChild<QAction *>("ActionImport")->trigger();

        QCOMPARE(run.prompter.pendingAnswers(), 0);
        QCOMPARE(run.prompter.requests.size(), asked.size());
        for (qsizetype i = 0; i < asked.size(); ++i)
            QVERIFY2(run.prompter.requests[i].text.startsWith(asked[i]), qPrintable(run.prompter.requests[i].text));
        // A file refused whole is reported as an error, named and worded in the user's language.
        QCOMPARE(run.notifier.notices.size(), asked.isEmpty() ? 1 : 0);
        if (asked.isEmpty())
            QVERIFY2(run.notifier.notices[0].text.startsWith("Não é possível importar o ficheiro") &&
                         run.notifier.notices[0].text.endsWith("O ficheiro não é texto UTF-8."),
                     qPrintable(run.notifier.notices[0].text));
        QVERIFY(!run.series()->isEditing());
        QCOMPARE(run.series()->RecordCount(), series);
        QCOMPARE(run.find<QLabel>("lblCount")->text(), QString::number(series));
        QVERIFY(run.series()->Locate("nome_serie", QStringLiteral("Mudada")));
        // Only the rows that actually added "Nova" check how its genre was stored.
        if (series > 3 && file.contains("Nova")) {
            QVERIFY(run.series()->Locate("nome_serie", QStringLiteral("Nova")));
            QCOMPARE(run.series()->value("genero").toString(), QStringLiteral("Acção,Comédia"));
        }
    }
};

QTEST_MAIN(ExportWindowTest)
#include "tst_export_window.moc"
