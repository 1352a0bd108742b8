// A tool, not a test: renders the status bar, the navigator and a message box to PNG files for
// looking at them.   quindrelo_widgets_sheet [output-folder]   (default /tmp/quindrelo-widgets)
#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/texts/FontFaces.h"
#include "ui/widgets/MessageBox.h"
#include "ui/widgets/MessageDialogPrompter.h"
#include "ui/widgets/RecordNavigator.h"
#include "ui/widgets/StatusBar.h"
#include "TableRows.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/quindrelo-widgets");
    QDir().mkpath(folder);

    // A temporary folder holds a new database file built from the catalogue schema; the folder and
    // the file go away when `data` leaves scope at the end of main.
    QTemporaryDir data;
    DatabaseConnection::createFile(data.filePath("series.mdb"), CatalogueSchema::seriesStatements());
    DatabaseConnection connection(QStringLiteral("sheet"));
    connection.open(data.filePath("series.mdb"));
    // Three rows give the navigator a first, a middle and a last record, so the shots below can
    // show its buttons in different states.
    for (const char *name : {"Alfa", "Beta", "Gama"})
        QSqlQuery(connection.database()).exec(QStringLiteral("insert into serie (nome_serie) values ('%1')").arg(QLatin1String(name)));
    Dataset series(QStringLiteral("qrySeries"));
    series.setConnection(&connection);
    series.setTable(QStringLiteral("serie"), QStringLiteral("PK"));
    // The dataset is opened before it is handed to the navigator, so the navigator first appears
    // with records to move through.
    series.Open();

    LanguageDispatcher dispatcher;
    QWidget window;
    window.setObjectName(QStringLiteral("TdlgMainMenu"));
    window.setFixedWidth(1008);
    // The main window's own font: Tahoma, 8 points.
    QFont font;
    font.setFamilies(FontFaces::families(QStringLiteral("Tahoma")));
    font.setPointSize(8);
    window.setFont(font);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 4, 0, 0);
    auto *navigator = new RecordNavigator(&window);
    navigator->setDataset(&series);
    layout->addWidget(navigator, 0, Qt::AlignHCenter);
    layout->addStretch();
    auto *bar = new StatusBar(&window);
    layout->addWidget(bar);
    auto *messages = new StringHolder(LanguageTables::mainWindow(), QStringLiteral("JvStrHolder.Strings"), &dispatcher, &window);
    bar->setMessages(messages);
    auto *box = new MessageBox(&window);
    // The translator is parented to the window, so it lives as long as the widgets it captions;
    // its rows cover the status bar, the message box and the navigator.
    new Translator(&window, mainWindowRowsOf({QStringLiteral("JvStatusBar"), QStringLiteral("LMDmsg"), QStringLiteral("LMDDBNavigator")}), &dispatcher);
    window.resize(1008, 120);
    window.show();

    // processEvents runs first so that layout and repaints pending after a language change or a
    // state change land before the grab. Besides <name>.png, the shot is cut into strips 380
    // pixels wide, each saved four times larger with Qt's default fast scaling, which repeats
    // pixels: a 1008-pixel-wide window gives strips at 0, 380 and 760, the last 248 wide, saved as
    // -x4-0, -x4-1 and -x4-2.
    auto save = [&](QWidget *widget, const QString &name) {
        QApplication::processEvents();
        const QPixmap shot = widget->grab();
        shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        // Four times as large, pixel for pixel, to judge the drawing.
        const QImage image = shot.toImage();
        for (int left = 0; left < image.width(); left += 380) {
            const QImage part = image.copy(left, 0, std::min(380, image.width() - left), image.height());
            part.scaled(part.size() * 4).save(QStringLiteral("%1/%2-x4-%3.png").arg(folder, name).arg(left / 380));
        }
    };
    window.activateWindow();
    // The suffix is looked up at language - 1, so this list must follow the order of the
    // dispatcher's language numbers; only three of the six languages are drawn.
    const QStringList suffixes{"-pt", "-de", "-en", "-es", "-fr", "-it"};
    for (const int language : {LanguageDispatcher::Portuguese, LanguageDispatcher::English, LanguageDispatcher::Italian}) {
        dispatcher.setActiveLanguage(language);
        const QString suffix = suffixes.at(language - 1);
        // The hint is taken from the Next button's status tip after the language switch, so the
        // bar shows text in the active language.
        bar->setHint(splitHint(navigator->button(RecordNavigator::Button::Next)->statusTip()).statusTip);
        bar->setChangeState(false);
        save(bar, QStringLiteral("statusbar-saved") + suffix);
        bar->setChangeState(true);
        save(bar, QStringLiteral("statusbar-unsaved") + suffix);
        series.First();
        save(navigator, QStringLiteral("navigator-first") + suffix);
        // Next moves to the second of the three rows, the middle state; the focus is set so the
        // navigator is drawn focused.
        series.Next();
        navigator->setFocus();
        save(navigator, QStringLiteral("navigator-middle") + suffix);
        save(&window, QStringLiteral("window") + suffix);
        const MessageRequest request = box->request(messages->at(MessageIndex::Attention),
                                                    messages->at(MessageIndex::NewVersionAvailable) + QStringLiteral("\r\r")
                                                        + messages->at(MessageIndex::UpdateNow),
                                                    DialogType::Confirmation, MessageButton::Yes | MessageButton::No | MessageButton::Cancel, 0, 2);
        // The dialog belongs to the returned pointer and is destroyed at the end of each pass, so
        // each language gets its own message box.
        const auto dialog = MessageDialogPrompter::build(request, &window);
        dialog->show();
        save(dialog.get(), QStringLiteral("message") + suffix);
    }
    // After Close, the navigator is saved once, with no language suffix, in its closed state.
    series.Close();
    save(navigator, QStringLiteral("navigator-closed"));
    return 0;
}
