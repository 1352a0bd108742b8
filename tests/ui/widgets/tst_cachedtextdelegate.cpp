#include "ui/widgets/CachedTextDelegate.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <functional>

// A grid painted with kept text layouts must look exactly as the style paints it: every pixel the
// same, through the changes a grid goes through while it is used.
class CachedTextDelegateTest : public QObject
{
    Q_OBJECT

    // A grid like the catalogue's: texts that fit and texts too wide (elided), numbers on the
    // right, centred years, accented and folded letters, an empty cell, a bold cell.
    static void fill(QStandardItemModel &model)
    {
        const QStringList names = {QStringLiteral("Acção e Aventura em Lisboa, uma série longa"), QStringLiteral("Straße"),
                                   QStringLiteral("Ação"), QString(), QStringLiteral("Ñandú · 東京"), QStringLiteral("W")};
        model.setColumnCount(4);
        for (int row = 0; row < names.size(); ++row) {
            auto *number = new QStandardItem(QString::number(row * 1234));
            number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto *year = new QStandardItem(QString::number(1990 + row));
            year->setTextAlignment(Qt::AlignCenter);
            auto *producer = new QStandardItem(QStringLiteral("Produtora %1 de televisão").arg(row));
            if (row == 4) {
                QFont bold;
                bold.setBold(true);
                producer->setFont(bold);
            }
            model.appendRow({number, new QStandardItem(names[row]), year, producer});
        }
    }

    static void shape(QTableView &view)
    {
        view.setWordWrap(false);
        view.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        const int widths[] = {60, 110, 50, 90};
        for (int column = 0; column < 4; ++column)
            view.setColumnWidth(column, widths[column]);
        view.resize(360, 220);
    }

private slots:
    void looksAsTheStylePaintsIt()
    {
        QStandardItemModel model;
        fill(model);
        QTableView styled, cached;
        for (QTableView *view : {&styled, &cached}) {
            view->setModel(&model);
            shape(*view);
            view->show();
            view->selectRow(1);
        }
        cached.setItemDelegate(new CachedTextDelegate(&cached));
        QVERIFY(QTest::qWaitForWindowExposed(&cached));

        const QList<std::pair<const char *, std::function<void(QTableView &)>>> steps = {
            {"first paint", [](QTableView &) {}},
            {"painted again from the kept texts", [](QTableView &) {}},
            {"a cell's text changed", [&](QTableView &) { model.item(2, 1)->setText(QStringLiteral("Outra série")); }},
            {"another row selected", [](QTableView &view) { view.selectRow(4); }},
            {"a column narrowed", [](QTableView &view) { view.setColumnWidth(3, 40); }},
            {"a larger font", [](QTableView &view) {
                 QFont font = view.font();
                 font.setPointSize(font.pointSize() + 3);
                 view.setFont(font);
             }},
            {"right to left", [](QTableView &view) { view.setLayoutDirection(Qt::RightToLeft); }},
            {"disabled", [](QTableView &view) { view.setEnabled(false); }},
        };
        // Each view grabbed as a window in the background, and as the active window with the
        // keyboard focus, its current cell framed.
        QWidget elsewhere;
        elsewhere.show();
        const auto activate = [](QWidget &window) {
            window.activateWindow();
            if (!QTest::qWaitForWindowActive(&window))
                qWarning("a window could not be made active");
        };
        const auto focusedImage = [&](QTableView &view) {
            activate(view);
            view.setFocus();
            return view.grab().toImage();
        };
        for (const auto &[name, change] : steps) {
            change(styled);
            if (qstrcmp(name, "a cell's text changed") != 0) // one model for both views
                change(cached);
            activate(elsewhere);
            QVERIFY2(cached.grab().toImage() == styled.grab().toImage(), name);
            QVERIFY2(focusedImage(cached) == focusedImage(styled), name);
        }
    }

    // A text with line breaks is left to the style, which shows its first line and elides.
    void multiLineTextIsPaintedByTheStyle()
    {
        QStandardItemModel model(1, 1);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("first line\nsecond line that is long")));
        QTableView styled, cached;
        for (QTableView *view : {&styled, &cached}) {
            view->setModel(&model);
            shape(*view);
        }
        cached.setItemDelegate(new CachedTextDelegate(&cached));
        QCOMPARE(cached.grab().toImage(), styled.grab().toImage());
    }
};

QTEST_MAIN(CachedTextDelegateTest)
#include "tst_cachedtextdelegate.moc"
