// Renders the editors as they look on the detail panel, over a real demo catalogue, to PNG files:
//   genre-list.png          the stored genres box and the check list, open, with some ticks
//   levels.png              the satisfaction box with each level's picture and name
//   genre-notice-<lang>.png the genre help notice, Portuguese and English
//   legend-notice-<lang>.png the level legend notice, Portuguese and English
//   window-notice.png       the window with the legend notice over its centre
// Usage: quindrelo_editors_sheet [output-folder]   (default /tmp/quindrelo-editors)

#include "data/DataModule.h"
#include "data/Dataset.h"
#include "lang/LanguageDispatcher.h"
#include "lang/StringHolder.h"
#include "ui/editors/CheckedComboBox.h"
#include "ui/editors/DatasetMemo.h"
#include "ui/editors/DatasetSpinBox.h"
#include "ui/editors/DesktopAlert.h"
#include "ui/editors/DesktopAlertStack.h"
#include "ui/editors/DesktopAlertWindow.h"
#include "ui/editors/GenreSelection.h"
#include "ui/editors/HelpButton.h"
#include "ui/editors/SatisfactionLevel.h"
#include "ui/texts/FontFaces.h"
#include "EditorsFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

QString g_folder;

void save(const QImage &image, const QString &name)
{
    const QString path = QDir(g_folder).filePath(name);
    if (!image.save(path))
        qFatal("could not write %s", qPrintable(path));
    qInfo("%s", qPrintable(path));
}

// A label of the panel whose caption the translator sets, right-aligned to end at x = 212.
QLabel *fieldLabel(QWidget *panel, const char *name, int y)
{
    auto *label = new QLabel(panel);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(10, y, 202, 21);
    return label;
}

// `widget` with the windows over it (popups, notices) painted where they stand on screen.
QImage composite(QWidget *widget, const QList<QWidget *> &over, const QRect &crop = {})
{
    QRect area(widget->mapToGlobal(QPoint()), widget->size());
    for (const QWidget *window : over)
        area |= window->frameGeometry();
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(widget->palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.drawPixmap(widget->mapToGlobal(QPoint()) - area.topLeft(), widget->grab());
    for (QWidget *window : over)
        painter.drawPixmap(window->frameGeometry().topLeft() - area.topLeft(), window->grab());
    painter.end();
    return crop.isNull() ? image : image.copy(crop.translated(widget->mapToGlobal(QPoint()) - area.topLeft()));
}

void settle(DesktopAlertWindow *notice)
{
    QTest::qWait(250); // past the fade-in
    notice->setWindowOpacity(1.0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/quindrelo-editors");
    QDir().mkpath(g_folder);

    EditorsFixture fixture(3);
    QWidget *window = fixture.window();
    QFont windowFont;
    windowFont.setFamilies(FontFaces::families(QStringLiteral("Tahoma")));
    windowFont.setPixelSize(11);
    window->setFont(windowFont);
    QWidget *panel = fixture.panel();

    fieldLabel(panel, "lblGenero", 14);
    fieldLabel(panel, "lblTGenero", 58);
    fieldLabel(panel, "lblLevel", 100);
    auto *genres = new GenreSelection(panel, fixture.messages(), fixture.alert());
    genres->storedGenres()->move(215, 10);
    genres->list()->setGeometry(215, 58, 243, 21);
    genres->helpButton()->move(460, 58);
    auto *level = new SatisfactionLevel(panel, fixture.messages(), fixture.alert());
    level->box()->setGeometry(215, 100, 52, 21);
    level->helpButton()->move(270, 100);
    level->picture()->move(296, 99);
    level->levelName()->setGeometry(393, 102, 110, 17);
    fixture.translate();
    fixture.showWindow();

    const QList<int> keys = fixture.keys();
    fixture.store(keys[0], QStringLiteral("genero"), QStringLiteral("Drama,Crime,Ficção Científica,Mistério"));
    fixture.store(keys[0], QStringLiteral("classifica"), 85);
    genres->refill(genreNames(*fixture.messages(), LanguageDispatcher::Portuguese));
    genres->bind(fixture.series());
    level->bind(fixture.series());
    fixture.series()->First();

    // The check list, open.
    genres->list()->showPopup();
    QWidget *popup = genres->list()->view()->window();
    if (!QTest::qWaitForWindowExposed(popup))
        qWarning("the drop-down list was not exposed");
    QTest::qWait(50);
    save(composite(panel, {popup}, QRect(0, 0, 505, 330)), QStringLiteral("genre-list.png"));
    genres->list()->hidePopup();

    // Each level: a series valued in its band.
    const int values[] = {10, 35, 50, 70, 95};
    QImage levels(505, 5 * 30 + 8, QImage::Format_ARGB32);
    levels.fill(panel->palette().color(QPalette::Window));
    {
        QPainter painter(&levels);
        for (int row = 0; row < 5; ++row) {
            fixture.store(keys[0], QStringLiteral("classifica"), values[row]);
            painter.drawPixmap(0, 4 + row * 30, panel->grab(QRect(0, 96, 505, 30)));
        }
    }
    save(levels, QStringLiteral("levels.png"));

    // The notices, in Portuguese and English.
    for (const auto &[language, suffix] : {std::pair{LanguageDispatcher::Portuguese, "pt"}, std::pair{LanguageDispatcher::English, "en"}}) {
        fixture.setLanguage(language);
        genres->showHelp();
        DesktopAlertWindow *help = fixture.alert()->stack()->notices().last();
        settle(help);
        save(help->grab().toImage(), QStringLiteral("genre-notice-%1.png").arg(QLatin1String(suffix)));
        help->close();
        level->showLegend();
        DesktopAlertWindow *legend = fixture.alert()->stack()->notices().last();
        settle(legend);
        save(legend->grab().toImage(), QStringLiteral("legend-notice-%1.png").arg(QLatin1String(suffix)));
        if (language == LanguageDispatcher::Portuguese)
            save(composite(window, {legend}), QStringLiteral("window-notice.png"));
        legend->close();
    }
    return 0;
}
