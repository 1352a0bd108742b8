#include "data/Dataset.h"
#include "lang/LanguageDispatcher.h"
#include "ui/ActionList.h"
#include "ui/commands/PrintCommands.h"
#include "ui/stats/StatisticsWindow.h"
#include "ui/widgets/ScriptedFileChooser.h"
#include "WindowFixture.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

namespace {

// The sum of a chart's bars: every series counted once, in a bar or among those without a value.
qint64 barTotal(QChart *chart)
{
    const auto *series = qobject_cast<QAbstractBarSeries *>(chart->series().value(0));
    if (!series || series->barSets().size() != 1)
        return -1;
    const QBarSet *set = series->barSets().first();
    qint64 total = 0;
    for (int i = 0; i < set->count(); ++i)
        total += qint64(set->at(i));
    return total;
}

QString label(const WindowFixture &run, const char *name)
{
    return run.window->statisticsWindow()->findChild<QLabel *>(name)->text();
}

StatisticsWindow *openStatistics(WindowFixture &run)
{
    run.window->findChild<QAction *>("ActionStatistics")->trigger();
    return run.window->statisticsWindow();
}

} // namespace

// View ▸ Statistics… and the printing commands of File in the shown window, over a demo catalogue.
class StatisticsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Five charts; every series falls in exactly one bar of each chart but the genres'; a filter
    // narrows them and the heading says of how many.
    void chartsCountEverySeriesAndFollowTheFilter()
    {
        WindowFixture run(40, 4);
        QVERIFY(run.isValid());
        StatisticsWindow *window = openStatistics(run);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->charts().size(), 5);
        QCOMPARE(label(run, "lblHeading"), QStringLiteral("Estatísticas de 40 séries"));
        QCOMPARE(window->charts()[0]->title(), QStringLiteral("Séries por género"));
        for (int chart : {1, 2, 3, 4})
            QCOMPARE(barTotal(window->charts()[chart]), 40);
        QVERIFY(barTotal(window->charts()[0]) >= 40);

        QTest::keyClicks(run.find<QLineEdit>("edtFilter"), "drama");
        const qint64 shown = run.series()->RecordCount();
        QVERIFY(shown > 0 && shown < 40);
        // Read once the typing pauses, not at each letter.
        QCOMPARE(window->figures().series, 40);
        QTRY_COMPARE(window->figures().series, shown);
        QCOMPARE(label(run, "lblHeading"), QStringLiteral("Estatísticas de %1 de 40 séries").arg(shown));
        for (int chart : {1, 2, 3, 4})
            QCOMPARE(barTotal(window->charts()[chart]), shown);
        QVERIFY(window->figures().genres.first().name == QLatin1String("Drama"));
        QCOMPARE(window->figures().genres.first().series, shown);

        // The same window comes back raised, not a second one.
        openStatistics(run);
        QCOMPARE(run.window->findChildren<StatisticsWindow *>().size(), 1);
    }

    void followsTheLanguage()
    {
        WindowFixture run(10);
        StatisticsWindow *window = openStatistics(run);
        run.prompter.answer(MessageButton::Yes);
        run.window->findChild<QAction *>("ActEnglish")->trigger();
        QCOMPARE(run.data->siLangDispatcher->ActiveLanguage(), int(LanguageDispatcher::English));
        QCOMPARE(window->windowTitle(), QStringLiteral("Statistics"));
        QCOMPARE(label(run, "lblHeading"), QStringLiteral("Statistics of 10 series"));
        QVERIFY2(label(run, "lblTotals").startsWith("Seasons: "), qPrintable(label(run, "lblTotals")));
        QCOMPARE(window->charts()[4]->title(), QStringLiteral("Series per satisfaction level"));
        const auto *bars = qobject_cast<QAbstractBarSeries *>(window->charts()[4]->series().value(0));
        QVERIFY(bars);
        QVERIFY(bars->barSets().first()->count() >= 5);
    }

    // Export as PDF and as HTML: the file asked for, the question before one is replaced, the report.
    void exportsThePrintableCatalogue()
    {
        WindowFixture run(5, 2);
        ScriptedFileChooser chooser;
        run.window->setFileChooser(&chooser);
        QTemporaryDir outside;
        const QString pdf = outside.filePath("catalogue"); // the ending is added
        chooser.answer(pdf);
        run.prompter.answer(MessageButton::Ok);
        run.window->findChild<QAction *>("ActionExportPdf")->trigger();
        QCOMPARE(chooser.requests.last().title, QStringLiteral("Exportar como PDF"));
        QFile written(pdf + ".pdf");
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().startsWith("%PDF-"));
        QVERIFY(run.prompter.requests.last().text.startsWith(QStringLiteral("5 séries escritas em")));

        // An existing file stays when the answer is No.
        const QString html = outside.filePath("catalogue.html");
        writeFile(html, "kept");
        chooser.answer(html);
        run.prompter.answer(MessageButton::No);
        run.window->findChild<QAction *>("ActionExportHtml")->trigger();
        QCOMPARE(readFile(html), QByteArray("kept"));
        chooser.answer(html);
        run.prompter.answer(MessageButton::Yes);
        run.prompter.answer(MessageButton::Ok);
        run.window->findChild<QAction *>("ActionExportHtml")->trigger();
        QVERIFY(readFile(html).startsWith("<!DOCTYPE html>"));
        QCOMPARE(run.prompter.pendingAnswers(), 0);
    }

    // Print: the preview gets pages of the grid's series; here it prints them to a PDF file.
    void printsThroughThePreview()
    {
        WindowFixture run(7, 1);
        QTemporaryDir outside;
        const QString target = outside.filePath("printed.pdf");
        int previews = 0;
        run.window->printCommands()->setPreview([&](QPrinter &printer, const std::function<void(QPrinter *)> &paint) {
            ++previews;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(target);
            paint(&printer);
            return true;
        });
        run.window->findChild<QAction *>("ActionPrint")->trigger();
        QCOMPARE(previews, 1);
        const QByteArray bytes = readFile(target);
        QVERIFY(bytes.startsWith("%PDF-"));
        QCOMPARE(bytes.count("/Type /Page\n"), 4);
    }
};

QTEST_MAIN(StatisticsWindowTest)
#include "tst_statistics_window.moc"
