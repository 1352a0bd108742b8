#include "app/uSettings.h"
#include "ui/ActionList.h"
#include "ui/MainWindow.h"
#include "ui/SeriesGrid.h"
#include "WindowFixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

// The main window's size: at its designed size it looks as it always has; enlarged, the grid takes
// the extra height and shares the extra width with the right side (synopsis and picture), its two
// name columns widening with it; the size and the maximised state come back at the next start.
// Runs on one 1920 x 1200 screen (large-screen.json), so that a maximised window is larger than
// the designed one.
class MainWindowSizeTest : public QObject
{
    Q_OBJECT

    struct Component
    {
        QString name;
        QRect geometry; // relative to the window
    };

    // Every named component the window shows, in creation order, with its place in the window.
    static QList<Component> components(const MainWindow &window)
    {
        QList<Component> result;
        for (const QWidget *widget : window.findChildren<QWidget *>()) {
            if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"_L1)
                || widget->window() != &window || !widget->isVisibleTo(&window))
                continue;
            result.append({QLatin1String(widget->metaObject()->className()) + u' ' + widget->objectName(),
                           QRect(widget->mapTo(&window, QPoint()), widget->size())});
        }
        return result;
    }

    // The window's design: "class name x y width height" for each component, as the window has
    // always shown them at its designed size.
    static QList<Component> design()
    {
        QFile file(QStringLiteral(QUINDRELO_SOURCE_DIR "/tests/ui/data/main-window-design.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<Component> result;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 6)
                result.append({QString::fromLatin1(fields[0] + ' ' + fields[1]),
                               QRect(fields[2].toInt(), fields[3].toInt(), fields[4].toInt(), fields[5].toInt())});
        }
        return result;
    }

    // Where a designed component belongs in a window grown by `growth`: the regions that take
    // the extra width widen, the grid (and the client area) takes the extra height, the status
    // bar stays at the bottom and the search box at the right end of the menu bar.
    static QRect grownGeometry(const Component &component, QSize growth)
    {
        static const QStringList widening = {"JvMainMenu", "pnlClient",    "pnlTop",   "pnlTop2",
                                             "pnlAllRight", "pnlText",     "lblSinopse", "JvDBRichEdit",
                                             "pnlImage",   "JvDBImage",    "JvDBGrid", "JvStatusBar"};
        static const QStringList heightening = {"pnlClient", "JvDBGrid"};
        const QString name = component.name.section(u' ', 1);
        QRect geometry = component.geometry;
        if (widening.contains(name))
            geometry.setWidth(geometry.width() + growth.width());
        if (heightening.contains(name))
            geometry.setHeight(geometry.height() + growth.height());
        if (name == "JvStatusBar"_L1)
            geometry.translate(0, growth.height());
        if (name == "edtFilter"_L1)
            geometry.translate(growth.width(), 0);
        return geometry;
    }

    static void compareWithDesign(const MainWindow &window, QSize growth)
    {
        const QList<Component> designed = design();
        QVERIFY(!designed.isEmpty());
        const QList<Component> shown = components(window);
        QStringList names;
        for (const Component &component : shown)
            names << component.name;
        QStringList designedNames;
        for (const Component &component : designed)
            designedNames << component.name;
        QCOMPARE(names, designedNames);
        for (qsizetype i = 0; i < shown.size(); ++i)
            QCOMPARE(std::pair(shown[i].name, shown[i].geometry), std::pair(shown[i].name, grownGeometry(designed[i], growth)));
    }

    // Nothing reaches beyond its parent: no component is cut off by the one that holds it.
    static void compareNothingIsCut(const MainWindow &window)
    {
        for (const QWidget *widget : window.findChildren<QWidget *>()) {
            if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"_L1)
                || widget->window() != &window || !widget->isVisibleTo(&window))
                continue;
            QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()),
                     qPrintable(widget->objectName() + u" at "_s + QString::number(widget->x()) + u','
                                + QString::number(widget->y()) + u" in a parent "_s
                                + QString::number(widget->parentWidget()->width()) + u" wide"_s));
        }
    }

    static QList<int> columnWidths(const SeriesGrid &grid)
    {
        QList<int> widths;
        for (int column = 0; column < grid.model()->columnCount(); ++column)
            widths << grid.columnWidth(column);
        return widths;
    }

    // Wider by `growth`, the grid gives it all to the two name columns, in proportion to their
    // designed widths (to the pixel: the rounding remainder goes to one of them); every other
    // column keeps its designed width; so the columns fill the viewport as far as they do at the
    // designed size, where the last one ends 16 pixels short of its right edge.
    static void compareColumns(const SeriesGrid &grid, int growth)
    {
        const QList<int> designed = {236, 227, 66, 66, 120, 60, 125, 64};
        const QList<int> shown = columnWidths(grid);
        QCOMPARE(shown.size(), designed.size());
        QCOMPARE(shown.mid(2), designed.mid(2));
        const int first = shown[0] - designed[0];
        const int second = shown[1] - designed[1];
        QCOMPARE(first + second, growth);
        QVERIFY2(std::abs(first * (designed[0] + designed[1]) - growth * designed[0]) < designed[0] + designed[1],
                 qPrintable(QString::number(first) + u" of "_s + QString::number(growth)));
        QCOMPARE(grid.horizontalHeader()->length(), grid.viewport()->width() - 16);
    }

    static QByteArray settingsWithSize(const QByteArray &sizeKeys)
    {
        return WindowFixture::defaultSettings() + sizeKeys;
    }

private slots:
    void initTestCase()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.width() >= 1920 && screen.height() >= 1200, "the test needs its large screen");
    }

    void atTheDesignedSizeTheWindowLooksAsItAlwaysHas()
    {
        WindowFixture run(3, 1);
        QVERIFY(run.isValid());
        MainWindow &window = *run.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize designed(1008, 709 + window.menuBar()->height());
        QCOMPARE(window.designedSize(), designed);
        QCOMPARE(window.size(), designed);
        QCOMPARE(window.minimumSize(), designed);
        QVERIFY(window.maximumSize().width() > 10000 && window.maximumSize().height() > 10000);
        compareWithDesign(window, QSize(0, 0));
        compareNothingIsCut(window);

        // Enlarged and brought back, every pixel is as before.
        const QImage before = window.grab().toImage();
        window.resize(designed + QSize(400, 300));
        QCoreApplication::processEvents();
        window.resize(designed);
        QCoreApplication::processEvents();
        compareWithDesign(window, QSize(0, 0));
        compareColumns(*run.find<SeriesGrid>("JvDBGrid"), 0);
        QCOMPARE(window.grab().toImage(), before);

        // Nor can it be made smaller.
        window.resize(designed - QSize(100, 100));
        QCoreApplication::processEvents();
        QCOMPARE(window.size(), designed);
    }

    // Enlarged, the grid and the right side take the room; another language (other texts, maybe
    // another font) keeps the size, designed or not, and the switch saves it with the language.
    void enlargedTheGridAndTheRightSideTakeTheRoom_data()
    {
        QTest::addColumn<QSize>("growth");
        QTest::newRow("designed") << QSize(0, 0);
        QTest::newRow("one pixel each way") << QSize(1, 1);
        QTest::newRow("400 wider, 300 higher") << QSize(400, 300);
        QTest::newRow("wider only") << QSize(700, 0);
        QTest::newRow("higher only") << QSize(0, 400);
    }

    void enlargedTheGridAndTheRightSideTakeTheRoom()
    {
        QFETCH(QSize, growth);
        WindowFixture run(40);
        MainWindow &window = *run.window;
        auto *grid = run.find<SeriesGrid>("JvDBGrid");
        const int rows = grid->rowAt(grid->viewport()->height() - 1);
        window.resize(window.designedSize() + growth);
        QCoreApplication::processEvents();
        compareWithDesign(window, growth);
        compareNothingIsCut(window);
        compareColumns(*grid, growth.width());
        QVERIFY(grid->horizontalHeader()->sectionResizeMode(0) == QHeaderView::Fixed);
        // The extra height shows more series.
        if (growth.height() > 100)
            QVERIFY(grid->rowAt(grid->viewport()->height() - 1) >= rows + growth.height() / 17 - 1);

        window.actionList()->updateActions();
        run.prompter.answer(MessageButton::Yes);
        run.find<QAction>("ActDeutsch")->trigger();
        QCOMPARE(window.activeLanguage(), 2);
        QCOMPARE(window.size(), window.designedSize() + growth);
        compareWithDesign(window, growth);
        compareColumns(*grid, growth.width());
        const QByteArray saved = readFile(uSettings::ProgramPaths::forFolder(run.folder.path()).SettingsDatPath);
        QVERIFY2(saved.contains("\nWidth=" + QByteArray::number(window.width()) + "\nHeight="
                                + QByteArray::number(window.height()) + "\n"),
                 saved.constData());
    }

    void maximisedTheWindowFillsTheScreen()
    {
        WindowFixture run(40);
        MainWindow &window = *run.window;
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized() && window.width() > 1800);
        const QSize growth = window.size() - window.designedSize();
        QVERIFY(growth.height() > 300);
        compareWithDesign(window, growth);
        compareNothingIsCut(window);
        auto *grid = run.find<SeriesGrid>("JvDBGrid");
        compareColumns(*grid, growth.width());
        window.showNormal();
        QTRY_COMPARE(window.size(), window.designedSize());
        compareWithDesign(window, QSize(0, 0));
        compareColumns(*grid, 0);
    }

    void theSizeAndTheMaximisedStateComeBackAtTheNextStart()
    {
        WindowFixture run(3);
        const QSize designed = run.window->designedSize();
        const QSize enlarged = designed + QSize(400, 300);
        run.window->resize(enlarged);
        run.restart();
        QVERIFY(run.isValid());
        QCOMPARE(run.window->size(), enlarged);
        QVERIFY(!run.window->isMaximized());
        compareWithDesign(*run.window, QSize(400, 300));
        compareColumns(*run.find<SeriesGrid>("JvDBGrid"), 400);

        run.window->showMaximized();
        QTRY_VERIFY(run.window->isMaximized() && run.window->width() > 1800);
        run.restart();
        QVERIFY(run.window->isMaximized());
        QTRY_VERIFY(run.window->width() > 1800);
        compareWithDesign(*run.window, run.window->size() - designed);
        // Restored, it has the size it had before it was maximised.
        run.window->showNormal();
        QTRY_COMPARE(run.window->size(), enlarged);

        // The sealed settings hold the size after the fourteen keys of old.
        run.restart(false);
        run.window.reset();
        const QByteArray saved = unsealedBytes(uSettings::ProgramPaths::forFolder(run.folder.path()).SettingsIniPath,
                                               uSettings::SettingsPassPhrase);
        const QByteArray tail = "AtSatisfaction=0\nWidth=" + QByteArray::number(enlarged.width())
                                + "\nHeight=" + QByteArray::number(enlarged.height()) + "\nMaximized=0\n";
        QVERIFY2(saved.endsWith(tail), saved.constData());
    }

    // A run that ends maximised keeps the place the window had before, for the restore after
    // the next start.
    void thePlaceBeforeMaximisingComesBackAtTheNextStart()
    {
        WindowFixture run(3);
        const QPoint place(150, 120);
        run.window->move(place);
        QTRY_COMPARE(run.window->pos(), place);
        run.window->showMaximized();
        QTRY_VERIFY(run.window->isMaximized() && run.window->pos() != place);
        run.restart();
        QVERIFY(run.window->isMaximized());
        run.window->showNormal();
        QTRY_COMPARE(run.window->pos(), place);
    }

    void withoutASensibleSizeTheWindowOpensAtTheDesignedSize_data()
    {
        QTest::addColumn<QByteArray>("sizeKeys");
        QTest::newRow("no size keys: a file of an older version") << QByteArray();
        QTest::newRow("negative") << "Width=-1400\nHeight=-900\n"_ba;
        QTest::newRow("huge") << "Width=2000000000\nHeight=2000000000\n"_ba;
        QTest::newRow("text") << "Width=wide\nHeight=high\n"_ba;
        QTest::newRow("beyond 32 bits") << "Width=99999999999\nHeight=1000\n"_ba;
        QTest::newRow("smaller than designed") << "Width=800\nHeight=600\n"_ba;
        QTest::newRow("larger than the screen") << "Width=2500\nHeight=1000\n"_ba;
        QTest::newRow("width alone") << "Width=1400\n"_ba;
        QTest::newRow("maximised a nonsense number") << "Maximized=7\n"_ba;
    }

    void withoutASensibleSizeTheWindowOpensAtTheDesignedSize()
    {
        QFETCH(QByteArray, sizeKeys);
        WindowFixture run(3, 0, settingsWithSize(sizeKeys));
        QVERIFY(run.isValid());
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        QVERIFY(!run.window->isMaximized());
        QCOMPARE(run.window->size(), run.window->designedSize());
        compareWithDesign(*run.window, QSize(0, 0));
        QVERIFY(run.notifier.notices.isEmpty());
    }
};

QTEST_MAIN(MainWindowSizeTest)
#include "tst_mainwindow_size.moc"
