/*
 * Builds the About dialog's fixed layout in the constructor and fills it at each show. FormShow,
 * called from showEvent, loads the description and notes RTF resources of the dispatcher's active
 * language into two read-only rich-text boxes, sets the icon and separator pictures and
 * right-aligns the version line. Every loaded text has its face names swapped for installed
 * families and its line heights fixed to its fonts' height. An event filter on five surfaces turns
 * a left-button release into a close. The link label's notOpened signal puts the address on the
 * clipboard and shows a message box.
 */
#include "ui/AboutWindow.h"

#include "app/Version.h"
#include "ui/texts/FontFaces.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/StringHolder.h"
#include "ui/texts/Translator.h"
#include "rtf/RtfReader.h"
#include "ui/art/Art.h"
#include "ui/widgets/LinkLabel.h"
#include "ui/widgets/MessageBox.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Resource suffixes by language number.
const char *const DescriptionNames[] = {"PORTUGUESE", "GERMAN", "ENGLISH", "SPANISH", "FRENCH", "ITALIAN"};
// Same order as DescriptionNames and indexed by language minus one, so language 3 gives
// WARNING_EN.rtf and TEXT_ENGLISH.rtf.
const char *const NotesNames[] = {"PT", "DE", "EN", "ES", "FR", "IT"};

// The dialog's fixed size; the panel at x 8 with width 457 leaves an 8-pixel margin on the right
// as well.
constexpr QSize ClientSize(480, 424);
// Panel x where the version label's right edge goes after it is sized to its text: a label 60 px
// wide is moved to x 387, 10 px inside the panel's 457-pixel width.
constexpr int VersionRightEdge = 447;

// The window's message table.
constexpr int VersionWord = 0;
// Indices into JvStrHolder's strings; the LinkNotOpened text takes the address as its %1.
constexpr int LinkNotOpened = 1;

const QColor Purple(0x80, 0x00, 0x80);

// A panel with a lowered outer and a raised inner bevel, one pixel each.
class BevelPanel : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    // Draws only the two bevel rings; QFrame's own frame drawing is not called.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        // Top and left edges take the first colour, bottom and right the second; QRect's bottom
        // and right are the last pixels inside the box.
        const auto bevel = [&painter](QRect box, const QColor &topLeft, const QColor &bottomRight) {
            painter.setPen(topLeft);
            painter.drawLine(box.topLeft(), box.topRight());
            painter.drawLine(box.topLeft(), box.bottomLeft());
            painter.setPen(bottomRight);
            painter.drawLine(box.bottomLeft(), box.bottomRight());
            painter.drawLine(box.topRight(), box.bottomRight());
        };
        // The dark top-left over light bottom-right outer ring reads as lowered; the inner ring,
        // inset by one pixel, swaps the colours and reads as raised.
        bevel(rect(), dark, light);
        bevel(rect().adjusted(1, 1, -1, -1), light, dark);
    }
};

// Sized in pixels rather than points, so text matches the pixel geometry of the layout.
QFont face(const QString &name, int pixels, bool bold = false)
{
    QFont font;
    font.setFamilies(FontFaces::families(name));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel *label(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *created = new QLabel(parent);
    created->setObjectName(QLatin1String(name));
    created->setGeometry(geometry);
    return created;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    widget->setPalette(colours);
}

// No text interaction and an arrow cursor keep the box from selecting text, and its base colour is
// set to the button colour so it blends with the window face.
QTextEdit *richTextBox(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *box = new QTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::NoTextInteraction);
    box->viewport()->setCursor(Qt::ArrowCursor);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    box->setPalette(colours);
    return box;
}

// The texts name Windows faces; each gets the installed faces that stand in for it.
void useInstalledFaces(QTextDocument *document)
{
    struct Range
    {
        int start, length;
        QString face;
    };
    // Ranges are gathered first and changed afterwards, since merging formats can split or join
    // the fragments being walked.
    QList<Range> ranges;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QStringList families = fragment.charFormat().fontFamilies().toStringList();
            if (!families.isEmpty())
                ranges.append({fragment.position(), fragment.length(), families.first()});
        }
    }
    QTextCursor cursor(document);
    for (const Range &range : ranges) {
        QTextCharFormat format;
        // Only the font families change; size, weight and the other character properties of the
        // fragment stay as read.
        format.setFontFamilies(FontFaces::families(range.face));
        cursor.setPosition(range.start);
        cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
}

// A rich-text box sets its lines as tall as their font (ascent and descent); Qt adds the face's
// line gap as well, a quarter of an em for Carlito, which pushes the description past its box.
void setLinesAsTallAsTheirFont(QTextDocument *document)
{
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A block without fragments stays at 0 and is skipped, keeping its default line height.
        qreal height = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            height = qMax(height, QFontMetricsF(it.fragment().charFormat().font()).height());
        if (height <= 0)
            continue;
        QTextBlockFormat format;
        // The tallest fragment's font sets the exact pixel height of every line in the block.
        format.setLineHeight(height, QTextBlockFormat::FixedHeight);
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
}

} // namespace

// The flags leave a title bar with a system menu and close button but no minimise or maximise.
AboutWindow::AboutWindow(LanguageDispatcher &dispatcher, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_dispatcher(dispatcher)
{
    setObjectName(QStringLiteral("TAbout")); // the design name, by which the language table reaches the window
    // Every child below is placed at fixed coordinates, so the size must not change.
    setFixedSize(ClientSize);
    setFont(face(QStringLiteral("Calibri"), 15));
    setWindowIcon(Art::appIcon());

    Panel = new BevelPanel(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setGeometry(8, 8, 457, 241);

    ProgramIcon = label(Panel, "ProgramIcon", {22, 21, 96, 96});
    ProgramIcon->setAlignment(Qt::AlignCenter);

    ProductName = label(Panel, "ProductName", {187, 21, 218, 42});
    ProductName->setFont(face(QStringLiteral("Tahoma"), 35, true));
    setTextColour(ProductName, Purple);

    // Zero size on purpose: FormShow sizes it to its text and moves it, keeping y 5.
    Version = label(Panel, "Version", {0, 5, 0, 0});
    Version->setFont(face(QStringLiteral("Tahoma"), 9));
    Version->setAlignment(Qt::AlignRight | Qt::AlignTop);

    Copyright = label(Panel, "Copyright", {168, 69, 249, 16});
    Copyright->setFont(face(QStringLiteral("MS Sans Serif"), 13));
    setTextColour(Copyright, Qt::black);

    LMDslWebSite = new LinkLabel(Panel);
    LMDslWebSite->setObjectName(QStringLiteral("LMDslWebSite"));
    LMDslWebSite->setGeometry(232, 102, 120, 15);
    QFont linkFace = face(QStringLiteral("Tahoma"), 11);
    linkFace.setUnderline(true);
    LMDslWebSite->setFont(linkFace);

    // Docked to the bottom of the panel, inside its two bevels.
    reInfo = richTextBox(Panel, "reInfo", {2, 145, 453, 94});
    reInfo->setFrameShape(QFrame::NoFrame);
    reInfo->setFont(face(QStringLiteral("Calibri"), 15));

    // Parented to the window rather than the panel, between the panel's bottom at 249 and the
    // notes at 296.
    imgSeparator = label(this, "imgSeparator", {119, 257, 243, 30});

    reNote = richTextBox(this, "reNote", {8, 296, 457, 117});
    reNote->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    reNote->setFont(face(QStringLiteral("MS Sans Serif"), 11));

    // Clicks on the name, the version and the copyright stop there; the five surfaces close.
    for (QWidget *still : {ProductName, Version, Copyright})
        still->setAttribute(Qt::WA_NoMousePropagation);
    // The text boxes are filtered at their viewports, which receive a QTextEdit's mouse events.
    // The panel's filter sees only clicks on the panel itself, and the labels above that stop
    // propagation keep their clicks from reaching it.
    for (QObject *surface : {static_cast<QObject *>(Panel), static_cast<QObject *>(ProgramIcon),
                             static_cast<QObject *>(imgSeparator), static_cast<QObject *>(reInfo->viewport()),
                             static_cast<QObject *>(reNote->viewport())})
        surface->installEventFilter(this);

    // Its button title comes from the window's table like every other text here.
    LMDmsg = new MessageBox(this);
    connect(LMDslWebSite, &LinkLabel::notOpened, this, &AboutWindow::tellLinkNotOpened);

    // Reads the about table's JvStrHolder.Strings row; FormShow and tellLinkNotOpened take its
    // strings by index.
    JvStrHolder = new StringHolder(LanguageTables::about(), QStringLiteral("JvStrHolder.Strings"), &dispatcher, this);
    // The design holds the Portuguese cells (the web address and the faces are given only
    // there); the active language goes over them. Applying only the active language would leave
    // the link without its address in the other five.
    siLang = new Translator(this, LanguageTables::about(), &dispatcher);
    siLang->setObjectName(QStringLiteral("siLang"));
    // With Portuguese active, no apply call is made here.
    if (dispatcher.ActiveLanguage() != LanguageDispatcher::Portuguese) {
        siLang->apply(LanguageDispatcher::Portuguese);
        siLang->apply(dispatcher.ActiveLanguage());
    }
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::showModal(LanguageDispatcher &dispatcher, QWidget *owner)
{
    // Lives on the stack: exec blocks until the dialog closes, and the window is destroyed on
    // return.
    AboutWindow about(dispatcher, owner);
    about.exec();
}

QString AboutWindow::descriptionResource(int language)
{
    // Out of range, for example language 0 or 7, the name is empty and loadRichText finds no file
    // and leaves its box untouched.
    if (language < LanguageDispatcher::Portuguese || language > LanguageDispatcher::LanguageCount)
        return {};
    return QStringLiteral(":/quindrelo/about/TEXT_%1.rtf").arg(QLatin1String(DescriptionNames[language - 1]));
}

QString AboutWindow::notesResource(int language)
{
    if (language < LanguageDispatcher::Portuguese || language > LanguageDispatcher::LanguageCount)
        return {};
    return QStringLiteral(":/quindrelo/about/WARNING_%1.rtf").arg(QLatin1String(NotesNames[language - 1]));
}

void AboutWindow::loadRichText(QTextEdit *box, const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Order matters: the faces are replaced before the line heights are measured, so the heights
    // come from the installed fonts.
    RtfReader::read(file.readAll(), box->document());
    useInstalledFaces(box->document());
    setLinesAsTallAsTheirFont(box->document());
    box->document()->setDocumentMargin(2);
}

void AboutWindow::FormShow()
{
    // Runs at every show, so the texts follow the language active at that moment.
    const int language = m_dispatcher.ActiveLanguage();
    loadRichText(reInfo, descriptionResource(language));
    loadRichText(reNote, notesResource(language));
    ProgramIcon->setPixmap(Art::picture(QStringLiteral("TV_LED"), {}, devicePixelRatio()));
    imgSeparator->setPixmap(Art::picture(QStringLiteral("SEPARATOR"), {}, devicePixelRatio()));
    Version->setText(JvStrHolder->at(VersionWord) + QLatin1Char(' ') + QLatin1String(ProgramVersion::Text));
    Version->adjustSize();
    // Sized first, then moved so its right edge sits at VersionRightEdge whatever the word and
    // version length.
    Version->move(VersionRightEdge - Version->width(), Version->y());
}

void AboutWindow::tellLinkNotOpened(const QString &address)
{
    // The address goes on the clipboard before the box opens, so it is there while the box is
    // shown.
    QGuiApplication::clipboard()->setText(address);
    LMDmsg->Execute(ProductName->text(), JvStrHolder->at(LinkNotOpened).arg(address),
                    DialogType::Information, MessageButton::Ok, 0, -1);
}

void AboutWindow::ClickClose()
{
    // Closing the dialog ends the exec call in showModal.
    close();
}

void AboutWindow::showEvent(QShowEvent *event)
{
    // Filled before the base handler runs, so the contents are in place when the window appears.
    FormShow();
    QDialog::showEvent(event);
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *click = static_cast<QMouseEvent *>(event);
        const auto *surface = qobject_cast<QWidget *>(watched);
        // A release outside the surface, after a press dragged off it, does not close; neither
        // does any other button.
        if (click->button() == Qt::LeftButton && surface && surface->rect().contains(click->position().toPoint())) {
            ClickClose();
            // The click is consumed; every other event goes on to the base filter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
