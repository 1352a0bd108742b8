#include "data/Dataset.h"
#include "ui/ActionList.h"
#include "ui/SeriesGrid.h"
#include "WindowFixture.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// The quick filter in the shown window: typing narrows the grid, the count, the navigator and
// the detail panel follow, the sort order and the editing commands work on the narrowed series.
class QuickFilterWindowTest : public QObject
{
    Q_OBJECT

    static QStringList gridNames(const WindowFixture &run)
    {
        const QAbstractItemModel *model = run.find<SeriesGrid>("JvDBGrid")->model();
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }

    static void addSeries(const WindowFixture &run, const QString &name, const QString &producer)
    {
        Dataset *series = run.series();
        series->Append();
        series->setValue("nome_serie", name);
        series->setValue("editor", producer);
        series->Post();
    }

private slots:
    void narrowsSortsAndEditsTheFilteredSeries()
    {
        WindowFixture run;
        QVERIFY(run.isValid());
        QVERIFY(QTest::qWaitForWindowActive(run.window.get()));
        for (const auto &[name, producer] : {std::pair{"Bruno", "Ação Filmes"}, {"Acção Total", "RTP"}, {"Zulu", "BBC"},
                                            {"Águia", "SIC"}, {"Maré Alta", "RTP"}})
            addSeries(run, name, producer);
        auto *filter = run.find<QLineEdit>("edtFilter");
        auto *count = run.find<QLabel>("lblCount");
        QVERIFY(filter);

        // Ctrl+F reaches the box from anywhere in the window; each key narrows at once.
        QTest::keyClick(run.window.get(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(filter->hasFocus());
        QTest::keyClicks(filter, "aca");
        QCOMPARE(gridNames(run), QStringList({"Bruno", "Acção Total"}));
        QCOMPARE(count->text(), QStringLiteral("2 de 5"));
        // The detail panel shows the current series, which stays current while it still matches.
        QCOMPARE(run.find<QLineEdit>("DBNome")->text(), gridNames(run).value(run.series()->RecNo()));
        QCOMPARE(run.series()->RecordCount(), 2);

        // Several words, each anywhere in the series' texts; no match leaves an empty grid.
        filter->setText("rtp mare");
        QCOMPARE(gridNames(run), QStringList({"Maré Alta"}));
        filter->setText("nada disto");
        QCOMPARE(gridNames(run), QStringList());
        QCOMPARE(count->text(), QStringLiteral("0 de 5"));

        // The sort commands order the narrowed series and keep the filter.
        filter->setText("a");
        run.trigger("AtNomeSerie");
        QCOMPARE(gridNames(run), QStringList({"Acção Total", "Águia", "Bruno", "Maré Alta"}));
        run.trigger("AtDescendant");
        QCOMPARE(gridNames(run), QStringList({"Maré Alta", "Bruno", "Águia", "Acção Total"}));

        // A new series that does not match stays until the filter changes; the count follows.
        filter->setText("rtp");
        QCOMPARE(gridNames(run), QStringList({"Maré Alta", "Acção Total"}));
        run.trigger("ActionNew");
        run.series()->setValue("nome_serie", QStringLiteral("Xadrez"));
        run.trigger("ActionSave");
        QCOMPARE(gridNames(run), QStringList({"Xadrez", "Maré Alta", "Acção Total"}));
        QCOMPARE(count->text(), QStringLiteral("3 de 6"));

        // An edited series is saved before the rows are read again.
        run.series()->Last();
        run.series()->Edit();
        run.series()->setValue("editor", QStringLiteral("Canal Novo"));
        filter->setText("novo");
        QVERIFY(!run.series()->isEditing());
        QCOMPARE(gridNames(run), QStringList({"Acção Total"}));

        // Esc empties the box: every series again, the plain count.
        filter->setFocus();
        QTest::keyClick(filter, Qt::Key_Escape);
        QCOMPARE(filter->text(), QString());
        QCOMPARE(gridNames(run).size(), 6);
        QCOMPARE(count->text(), QStringLiteral("6"));
    }
};

QTEST_MAIN(QuickFilterWindowTest)
#include "tst_quickfilter.moc"
