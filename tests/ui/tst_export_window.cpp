#include "data/Dataset.h"
#include "ui/ActionList.h"
#include "ui/widgets/ScriptedFileChooser.h"
#include "WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

// File ▸ Export… in the shown window: the file asked for, the question about the pictures and
// synopses, the series written with a changed one saved first.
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
        const QString target = run.folder.filePath(file);
        chooser.answer(target);
        run.prompter.answer(withFiles ? MessageButton::Yes : MessageButton::No);
        run.prompter.answer(MessageButton::Ok);

        run.series()->Edit();
        run.series()->setValue("nome_serie", QStringLiteral("Série, \"nova\""));
        run.window->actionList()->updateActions();
        run.window->findChild<QAction *>("ActionExport")->trigger();

        QVERIFY(!run.series()->isEditing());
        QCOMPARE(run.prompter.pendingAnswers(), 0);
        QCOMPARE(chooser.requests.size(), 1);
        QCOMPARE(chooser.requests[0].title, QStringLiteral("Exportar o catálogo"));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QVERIFY(bytes.contains(file.endsWith(".csv") ? QByteArray("\"Série, \"\"nova\"\"\"")
                                                     : QByteArray("Série, \\\"nova\\\"")));
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), file.endsWith(".csv"));
        const QDir folder(run.folder.path());
        QCOMPARE(!folder.entryList({"*.bmp"}).isEmpty(), withFiles);
        QCOMPARE(!folder.entryList({"*.rtf"}).isEmpty(), withFiles);
        QVERIFY(run.prompter.requests.last().text.startsWith(QStringLiteral("3 séries exportadas para")));
    }
};

QTEST_MAIN(ExportWindowTest)
#include "tst_export_window.moc"
