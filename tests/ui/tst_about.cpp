/*
 * Tests the About window in each of the six languages, covering its texts, its fixed layout and
 * artwork, which components close it on a click, the clipboard message shown for its web link, and
 * its opening from the main window's About command. Most tests build an AboutWindow directly over
 * a LanguageDispatcher whose active language is set before construction. The last test goes
 * through a WindowFixture instead, reading the window inside a whenModalOpens callback and closing
 * it there. Expected texts are compared with the plain text of the RTF resources the window itself
 * names for each language, so resource and display are checked against each other. BrowserStandIn
 * takes the place of the http URL handler, so a click on the link records the address instead of
 * launching anything.
 */
#include "app/Version.h"
#include "lang/LanguageDispatcher.h"
#include "lang/StringHolder.h"
#include "rtf/RtfReader.h"
#include "ui/AboutWindow.h"
#include "ui/ActionList.h"
#include "ui/texts/Translator.h"
#include "ui/widgets/LinkLabel.h"
#include "widgets/ModalDialogs.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>

// Receives the addresses the desktop would open in the browser.
class BrowserStandIn : public QObject
{
    Q_OBJECT

public:
    // Every URL handed to open, in arrival order; tests compare the whole list, so a second open
    // of the same address would show up as a second entry.
    QList<QUrl> opened;

public slots:
    // QDesktopServices::setUrlHandler calls this slot by its name, so the name must stay "open"
    // and the signature must keep taking one QUrl.
    void open(const QUrl &url) { opened << url; }
};

// The About window: its texts and art in every language, its click rules, and its opening from
// the main window.
class AboutTest : public QObject
{
    Q_OBJECT

    static QString plainText(const QString &resource)
    {
        QFile file(resource);
        // An absent or unreadable resource gives an empty string, so a missing language file shows
        // up as an empty text rather than an error.
        return file.open(QIODevice::ReadOnly) ? rtfToPlainText(file.readAll()) : QString();
    }

    static QString shown(AboutWindow &about, const char *box)
    {
        // Finds the rich text box by object name and renders its document through the same
        // RTF-to-text path as plainText, so both sides of a comparison are converted alike.
        return rtfDocumentText(*about.findChild<QTextEdit *>(QLatin1String(box))->document());
    }

    // Holds copies of what was shown, because the window is closed inside the callback and the
    // values must survive it.
    struct Opening
    {
        QString title, version, description, notes;
        QPoint centre;
    };

    // Opens the About window through the main window's command and reads it before closing it.
    static Opening openAbout(WindowFixture &run)
    {
        Opening seen;
        // Runs once the modal About window is up: it copies the title, version label, both texts
        // and the centre, then closes the window so the triggering call can return.
        whenModalOpens<AboutWindow>([&seen](AboutWindow *about) {
            seen = {about->windowTitle(), about->findChild<QLabel *>("Version")->text(), shown(*about, "reInfo"),
                    shown(*about, "reNote"), about->geometry().center()};
            about->ClickClose();
        });
        // The callback is registered before the trigger because the modal window opens inside this
        // call.
        run.window->actionList()->action("ActionAbout")->trigger();
        return seen;
    }

private slots:
    // Each row pairs a language number (1 to 6) with its expected texts; descriptionStart is only
    // a prefix except for English, where it is the whole description.
    void showsTheActiveLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("versionWord");
        QTest::addColumn<QString>("descriptionStart");
        QTest::addColumn<QString>("notesHeading");
        QTest::newRow("Portuguese") << 1 << "Acerca ..." << "Versão" << "Programa para registar" << "Condições de utilização";
        QTest::newRow("German") << 2 << "Über …" << "Version" << "Programm zum Erfassen Ihrer Fernsehserien" << "Nutzungsbedingungen";
        QTest::newRow("English") << 3 << "About …" << "Version"
                                 << "Program to insert the name of your television series on the computer, with the "
                                    "name, original name, producer, year it was released, number of seasons and "
                                    "episodes. You can also assign your satisfaction criteria and add text - synopsis "
                                    "- and an image."
                                 << "Terms of use";
        QTest::newRow("Spanish") << 4 << "Acerca de…" << "Versión" << "Programa para registrar en el ordenador"
                                 << "Condiciones de uso";
        QTest::newRow("French") << 5 << "À propos de ..." << "Version" << "Programme pour enregistrer"
                                << "Conditions d'utilisation";
        QTest::newRow("Italian") << 6 << "A proposito di ..." << "Versione" << "Programma per registrare sul computer"
                                 << "Condizioni d'uso";
    }

    void showsTheActiveLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, versionWord);
        QFETCH(QString, descriptionStart);
        QFETCH(QString, notesHeading);
        LanguageDispatcher dispatcher;
        // The language is set before the window is constructed, so the window is built already
        // translated.
        dispatcher.setActiveLanguage(language);
        AboutWindow about(dispatcher);
        about.show();

        QCOMPARE(about.windowTitle(), title);
        // An empty list means every translated row found its component.
        QCOMPARE(about.translator()->unappliedRows(), QStringList());
        // The label is the language's word, one space, then the program version; for Portuguese
        // that is "Versão " followed by ProgramVersion::Text.
        QCOMPARE(about.findChild<QLabel *>("Version")->text(), versionWord + ' ' + ProgramVersion::Text);
        QCOMPARE(about.findChild<QLabel *>("ProductName")->text(), QStringLiteral("Quindrelo"));
        QCOMPARE(about.findChild<QLabel *>("Copyright")->text(), QStringLiteral("Copyright © Quindrelo"));
        QCOMPARE(about.findChild<LinkLabel *>("LMDslWebSite")->Jump(), QStringLiteral("http://www.quindrelo.example/"));

        // The description: one justified paragraph, the language's own text.
        const QString description = shown(about, "reInfo");
        QVERIFY2(description.startsWith(descriptionStart), qPrintable(description));
        // Comparing with the resource named for this same language catches a window that loads
        // another language's file even when the prefix happens to match.
        QCOMPARE(description, plainText(AboutWindow::descriptionResource(language)));
        const QTextDocument *info = about.findChild<QTextEdit *>("reInfo")->document();
        // A single block means the description resource holds exactly one paragraph.
        QCOMPARE(info->blockCount(), 1);
        QCOMPARE(info->begin().blockFormat().alignment(), Qt::AlignJustify);

        // The notes: an italic heading over justified paragraphs.
        const QTextDocument *notes = about.findChild<QTextEdit *>("reNote")->document();
        QCOMPARE(notes->begin().text(), notesHeading);
        // Only the first fragment of the heading block is checked for italics.
        QVERIFY(notes->begin().begin().fragment().charFormat().fontItalic());
        // At least the heading plus two paragraphs.
        QVERIFY(notes->blockCount() >= 3);
        // The walk stops at the first empty block, so blank paragraphs at the end are not checked
        // for justification.
        for (QTextBlock block = notes->begin().next(); block.isValid() && !block.text().isEmpty(); block = block.next()) {
            QCOMPARE(block.blockFormat().alignment(), Qt::AlignJustify);
            QVERIFY(!block.begin().fragment().charFormat().fontItalic());
        }
        QVERIFY(shown(about, "reNote").contains("www.quindrelo.example"));
        // The show database is named: the program contacts it when the user asks for a lookup.
        QVERIFY(shown(about, "reNote").contains("TVmaze"));
    }

    void everyLanguageHasItsOwnTexts()
    {
        QStringList descriptions, notes;
        // Languages run from 1 to 6; six distinct entries in each set below mean no two languages
        // share a text.
        for (int language = 1; language <= 6; ++language) {
            descriptions << plainText(AboutWindow::descriptionResource(language));
            notes << plainText(AboutWindow::notesResource(language));
        }
        QCOMPARE(QSet<QString>(descriptions.begin(), descriptions.end()).size(), 6);
        QCOMPARE(QSet<QString>(notes.begin(), notes.end()).size(), 6);
        QVERIFY(!descriptions.contains(QString()));
        // Numbers outside 1 to 6, such as 7 here or 0 below, give an empty resource name.
        QCOMPARE(AboutWindow::descriptionResource(7), QString());
        QCOMPARE(AboutWindow::notesResource(0), QString());
    }

    void placesItsComponentsAsDesigned()
    {
        LanguageDispatcher dispatcher;
        AboutWindow about(dispatcher);
        about.show();
        // Fixed size, checked in the default language.
        QCOMPARE(about.size(), QSize(480, 424));
        // Rectangles are (x, y, width, height) in each widget's parent coordinates.
        const QList<std::pair<const char *, QRect>> design = {
            {"Panel", {8, 8, 457, 241}},         {"ProgramIcon", {22, 21, 96, 96}},
            {"ProductName", {187, 21, 218, 42}}, {"Copyright", {168, 69, 249, 16}},
            {"LMDslWebSite", {232, 102, 120, 15}}, {"reInfo", {2, 145, 453, 94}},
            {"imgSeparator", {119, 257, 243, 30}}, {"reNote", {8, 296, 457, 117}},
        };
        for (const auto &[name, geometry] : design)
            QCOMPARE(about.findChild<QWidget *>(name)->geometry(), geometry);
        const QLabel *version = about.findChild<QLabel *>("Version");
        // QRect::right() is x + width - 1, so adding 1 gives the exclusive right edge; pinning
        // that edge at 447 keeps the label right-aligned whatever the width of its text.
        QCOMPARE(version->geometry().right() + 1, 447);
        QCOMPARE(version->y(), 5);

        const QLabel *icon = about.findChild<QLabel *>("ProgramIcon");
        // deviceIndependentSize keeps the check in logical pixels when the pixmap carries a device
        // pixel ratio.
        QCOMPARE(icon->pixmap().deviceIndependentSize().toSize(), QSize(96, 96));
        const QLabel *separator = about.findChild<QLabel *>("imgSeparator");
        QCOMPARE(separator->pixmap().deviceIndependentSize().toSize(), QSize(243, 30));
        // A black scroll on a light grey ground.
        const QImage scroll = separator->pixmap().toImage();
        // One pixel near the corner samples the ground, and one near the middle samples the ink.
        QCOMPARE(scroll.pixelColor(2, 2), QColor(0xf0, 0xf0, 0xf0));
        QCOMPARE(scroll.pixelColor(121, 15), QColor(Qt::black));
        QCOMPARE(about.findChild<QLabel *>("ProductName")->palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x80));
    }

    void aClickClosesOnlyFromTheFiveSurfaces_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("closes");
        // Click points are in the clicked widget's own coordinates; five surfaces close the
        // window, while the three text labels and the link do not.
        QTest::newRow("panel's free surface") << "Panel" << QPoint(150, 130) << true;
        QTest::newRow("program icon") << "ProgramIcon" << QPoint(48, 48) << true;
        QTest::newRow("separator") << "imgSeparator" << QPoint(10, 10) << true;
        QTest::newRow("description") << "reInfo" << QPoint(40, 20) << true;
        QTest::newRow("notes") << "reNote" << QPoint(40, 20) << true;
        QTest::newRow("product name") << "ProductName" << QPoint(20, 20) << false;
        QTest::newRow("version") << "Version" << QPoint(5, 5) << false;
        QTest::newRow("copyright") << "Copyright" << QPoint(20, 8) << false;
        QTest::newRow("web link") << "LMDslWebSite" << QPoint(20, 8) << false;
    }

    void aClickClosesOnlyFromTheFiveSurfaces()
    {
        QFETCH(QString, component);
        QFETCH(QPoint, at);
        QFETCH(bool, closes);
        BrowserStandIn browser;
        QDesktopServices::setUrlHandler("http", &browser, "open");
        LanguageDispatcher dispatcher;
        AboutWindow about(dispatcher);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QWidget *target = about.findChild<QWidget *>(component);
        // A text edit receives mouse events on its viewport, so the click is sent there instead of
        // to the frame.
        if (auto *box = qobject_cast<QTextEdit *>(target))
            target = box->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QDesktopServices::unsetUrlHandler("http");

        QCOMPARE(about.isVisible(), !closes);
        // Only the link row expects an address to be opened; every other row expects nothing.
        const QList<QUrl> expected =
            component == "LMDslWebSite" ? QList<QUrl>{QUrl("http://www.quindrelo.example/")} : QList<QUrl>{};
        QCOMPARE(browser.opened, expected);
    }

    // No browser to open the link: the address goes on the clipboard and a box says so, in the
    // active language, and the About window stays open.
    void aLinkNoBrowserOpensTellsItsAddress_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("words");
        QTest::newRow("Portuguese") << 1 << "copiado para a área de transferência";
        QTest::newRow("German") << 2 << "in die Zwischenablage kopiert";
        QTest::newRow("English") << 3 << "copied to the clipboard";
        QTest::newRow("Spanish") << 4 << "se ha copiado en el portapapeles";
        QTest::newRow("French") << 5 << "copiée dans le presse-papiers";
        QTest::newRow("Italian") << 6 << "copiato negli appunti";
    }

    void aLinkNoBrowserOpensTellsItsAddress()
    {
        QFETCH(int, language);
        QFETCH(QString, words);
        const QString address = QStringLiteral("http://www.quindrelo.example/");
        // Cleared first so that an address left over from an earlier row cannot satisfy the
        // clipboard check.
        QGuiApplication::clipboard()->clear();
        LanguageDispatcher dispatcher;
        dispatcher.setActiveLanguage(language);
        AboutWindow about(dispatcher);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.translator()->unappliedRows(), QStringList());

        QString told;
        QStringList buttons;
        // Records the message and the button captions, then clicks the first button so the modal
        // box closes and the mouse click returns.
        whenModalOpens<QMessageBox>([&told, &buttons](QMessageBox *box) {
            told = box->text();
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            box->buttons().constFirst()->click();
        });
        QTest::mouseClick(about.findChild<QWidget *>("LMDslWebSite"), Qt::LeftButton, {}, QPoint(20, 8));

        QVERIFY2(told.contains(address) && told.contains(words), qPrintable(told));
        // One button only, captioned "Ok" in every language.
        QCOMPARE(buttons, QStringList({"Ok"}));
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QVERIFY(about.isVisible());
    }

    void opensFromTheMainWindowAsANewModalWindowEachTime()
    {
        // The fixture starts the whole program; isValid guards the rest of the test against a
        // failed start.
        WindowFixture run;
        QVERIFY(run.isValid());
        // The dispatcher belongs to the running program, so switching it here changes what later
        // openings show.
        LanguageDispatcher *dispatcher = run.data->siLangDispatcher;
        QVERIFY(run.window->actionList()->action("ActionAbout")->isEnabled());

        // Two openings in a row; the second must show the same content in a freshly built window.
        const Opening first = openAbout(run);
        const Opening again = openAbout(run);
        // The first opening is in Portuguese, the fixture's starting language.
        QCOMPARE(first.title, QStringLiteral("Acerca ..."));
        QCOMPARE(first.version, QStringLiteral("Versão ") + ProgramVersion::Text);
        QCOMPARE(again.title, first.title);
        QCOMPARE(again.description, first.description);
        QCOMPARE(again.notes, first.notes);
        // Centred over the main window, and gone once closed.
        QVERIFY2((first.centre - run.window->geometry().center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(first.centre.x()).arg(first.centre.y())));
        // No AboutWindow remains as a child once it is closed, so each command builds a new one.
        QVERIFY(run.window->findChildren<AboutWindow *>().isEmpty());

        // A language switch between two openings switches all of it.
        dispatcher->setActiveLanguage(LanguageDispatcher::Spanish);
        const Opening spanish = openAbout(run);
        QCOMPARE(spanish.title, QStringLiteral("Acerca de…"));
        QCOMPARE(spanish.version, QStringLiteral("Versión ") + ProgramVersion::Text);
        QCOMPARE(spanish.description, plainText(AboutWindow::descriptionResource(LanguageDispatcher::Spanish)));
        QCOMPARE(spanish.notes, plainText(AboutWindow::notesResource(LanguageDispatcher::Spanish)));
        // Guards against the Spanish opening showing the earlier description unchanged.
        QVERIFY(spanish.description != first.description);
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, each _data
// slot feeding the test of the same name.
QTEST_MAIN(AboutTest)
#include "tst_about.moc"
