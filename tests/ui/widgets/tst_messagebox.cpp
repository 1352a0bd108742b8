/*
 * Tests MessageBox, which turns a caption, a text, a dialog type, a button set, a default position
 * and a sound index into a MessageRequest. It titles the buttons in the active language from the
 * window's LMDmsg rows and hands the request to a prompter. init gives each test a fresh
 * dispatcher, window, box and translator, and a ScriptedPrompter that records requests and returns
 * queued answers. Tests that set the prompter to null get the real QMessageBox built by
 * MessageDialogPrompter, answered through whenModalOpens.
 */
#include "lang/LanguageDispatcher.h"
#include "ui/widgets/MessageBox.h"
#include "ui/widgets/MessageDialogPrompter.h"
#include "ui/widgets/ScriptedPrompter.h"
#include "ui/widgets/WavePlayer.h"
#include "ModalDialogs.h"
#include "TableRows.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Registered so that data rows can carry these types through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(DialogType)
Q_DECLARE_METATYPE(MessageButton)
Q_DECLARE_METATYPE(MessageButtons)

namespace {

const MessageButtons yesNo = MessageButton::Yes | MessageButton::No;
const MessageButtons yesNoCancel = MessageButton::Yes | MessageButton::No | MessageButton::Cancel;

} // namespace

// The message box on a window with the program's own button titles; answers come from a script
// or, for the dialog itself, from clicks on the open dialog.
class LMDmsgTest : public QObject
{
    Q_OBJECT

    LanguageDispatcher *m_dispatcher = nullptr;
    QWidget *m_window = nullptr;
    MessageBox *m_box = nullptr;
    Translator *m_translator = nullptr;
    // Kept by value and reset in init, so queued answers and recorded requests never carry over
    // from one test to the next.
    ScriptedPrompter m_script;

private slots:
    void init()
    {
        m_dispatcher = new LanguageDispatcher;
        m_window = new QWidget;
        // The window takes the main window's name so that the main window's table rows apply to
        // it.
        m_window->setObjectName(QStringLiteral("TdlgMainMenu"));
        m_box = new MessageBox(m_window);
        // The box is made before the translator so that the LMDmsg rows find it as their widget;
        // an empty unappliedRows() proves every row reached it.
        m_translator = new Translator(m_window, mainWindowRowsOf({QStringLiteral("LMDmsg")}), m_dispatcher);
        QCOMPARE(m_translator->unappliedRows(), QStringList());
        m_script = ScriptedPrompter();
        m_box->setPrompter(&m_script);
    }

    void cleanup()
    {
        delete m_window;
        delete m_dispatcher;
    }

    // With no audio output (this machine, the offscreen platform) a sound neither plays nor
    // complains nor holds anything up. First, so that it is the first look for a sound device.
    void soundsAreSilentWithoutAnAudioOutput()
    {
        // Any warning at all fails the test, so a missing sound device must not log anything.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        QElapsedTimer clock;
        clock.start();
        const bool output = WavePlayer::hasAudioOutput();
        WavePlayer player;
        QList<bool> played;
        // Indexes -1 to 3 include one below the range. Without an output, all five plays must
        // return false, and the 2000 ms bound shows none of them waited for a device.
        for (int index = -1; index <= 3; ++index)
            played << player.play(index);
        QTest::qWait(100);
        // The skip comes after the plays, so on a machine with an output the no-warning check
        // still applies.
        if (output)
            QSKIP("this machine has an audio output");
        QCOMPARE(played, QList<bool>({false, false, false, false, false}));
        QVERIFY(clock.elapsed() < 2000);
    }

    void buttonsAreTitledInTheActiveLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("titles");
        // Titles are listed in the order Yes, No, Ok, Cancel.
        QTest::newRow("Portuguese") << LanguageDispatcher::Portuguese << QStringList{"Sim", "Não", "Ok", "Cancelar"};
        QTest::newRow("German") << LanguageDispatcher::German << QStringList{"Ja", "Nein", "Ok", "Stornieren"};
        QTest::newRow("English") << LanguageDispatcher::English << QStringList{"Yes", "No", "Ok", "Cancel"};
        QTest::newRow("Spanish") << LanguageDispatcher::Spanish << QStringList{"Si", "No", "Ok", "Cancelar"};
        QTest::newRow("French") << LanguageDispatcher::French << QStringList{"Oui", "Non", "Ok", "Annuler"};
        QTest::newRow("Italian") << LanguageDispatcher::Italian << QStringList{"Sì", "No", "Ok", "Annullare"};
    }

    void buttonsAreTitledInTheActiveLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, titles);
        m_dispatcher->setActiveLanguage(language);
        QCOMPARE(m_box->objectName(), QStringLiteral("LMDmsg"));
        QCOMPARE(m_box->buttonTitles(), titles);
        // No answer is queued, so the script records the request and its titles. unappliedRows()
        // is checked again after the language change.
        m_box->Execute("caption", "text", DialogType::Confirmation,
                       MessageButton::Yes | MessageButton::No | MessageButton::Ok | MessageButton::Cancel, 0, 0);
        QCOMPARE(m_script.requests.size(), 1);
        QCOMPARE(m_script.requests.first().titles, titles);
        QCOMPARE(m_translator->unappliedRows(), QStringList());
    }

    // The position indexes the buttons in their fixed order (Yes, No, Ok, Cancel), whatever order
    // the flags are written in. "ok cancel" is given as Cancel | Ok but offered as Ok, Cancel, so
    // position 1 is Cancel. A position past the last button (2 of 2), or -1, gives no default.
    void theDefaultButtonIsGivenByPosition_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<int>("position");
        QTest::addColumn<QList<MessageButton>>("offered");
        QTest::addColumn<MessageButton>("expected");
        // Every question of the commands, and the update question.
        QTest::newRow("yes no, second") << yesNo << 1 << QList{MessageButton::Yes, MessageButton::No} << MessageButton::No;
        QTest::newRow("yes no cancel, first") << yesNoCancel << 0
                                             << QList{MessageButton::Yes, MessageButton::No, MessageButton::Cancel}
                                             << MessageButton::Yes;
        QTest::newRow("ok cancel, second") << (MessageButton::Cancel | MessageButton::Ok) << 1
                                           << QList{MessageButton::Ok, MessageButton::Cancel} << MessageButton::Cancel;
        QTest::newRow("no cancel, first") << (MessageButton::Cancel | MessageButton::No) << 0
                                          << QList{MessageButton::No, MessageButton::Cancel} << MessageButton::No;
        QTest::newRow("past the last") << yesNo << 2 << QList{MessageButton::Yes, MessageButton::No} << MessageButton::None;
        QTest::newRow("none") << MessageButtons(MessageButton::Ok) << -1 << QList{MessageButton::Ok} << MessageButton::None;
    }

    void theDefaultButtonIsGivenByPosition()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(int, position);
        QFETCH(QList<MessageButton>, offered);
        QFETCH(MessageButton, expected);

        // Unanswered, the script presses the default button, as Enter does.
        QCOMPARE(m_box->Execute("Atenção", "Eliminar a imagem?", DialogType::Confirmation, buttons, position, 0), expected);
        // value(0) gives an empty request if nothing was recorded, so the comparisons fail instead
        // of reading past the list.
        const MessageRequest request = m_script.requests.value(0);
        QCOMPARE(request.buttons, offered);
        QCOMPARE(request.defaultButton(), expected);

        // The dialog marks the same button as its default.
        const auto box = MessageDialogPrompter::build(request);
        QAbstractButton *marked = box->defaultButton();
        // The dialog's default button is mapped back to a MessageButton through answerOf. With no
        // default button the answer is None, which matches the rows without a default.
        QCOMPARE(marked ? MessageDialogPrompter::answerOf(*box, marked) : MessageButton::None, expected);
        QCOMPARE(box->buttons().size(), offered.size());
    }

    void scriptedAnswersComeBackAndEveryRequestIsRecorded()
    {
        // Answers are used in the order they are queued; pendingAnswers() of 0 shows that both
        // were taken.
        m_script.answer(MessageButton::Yes);
        m_script.answer(MessageButton::Cancel);
        QCOMPARE(m_box->Execute("Atenção", "Eliminar a série ''Bruno''?", DialogType::Confirmation, yesNo, 1, 0),
                 MessageButton::Yes);
        QCOMPARE(m_box->Execute("Informação", "Está disponível uma nova versão.\t\r\rActualizar agora?\t",
                                DialogType::Confirmation, yesNoCancel, 0, 2),
                 MessageButton::Cancel);
        QCOMPARE(m_script.pendingAnswers(), 0);
        QCOMPARE(m_script.requests.size(), 2);
        const MessageRequest &question = m_script.requests.at(0);
        QCOMPARE(question.caption, QStringLiteral("Atenção"));
        QCOMPARE(question.text, QStringLiteral("Eliminar a série ''Bruno''?"));
        QCOMPARE(question.type, DialogType::Confirmation);
        // The default position and sound index are recorded as given, not turned into buttons or
        // sounds.
        QCOMPARE(question.defaultIndex, 1);
        QCOMPARE(question.soundIndex, 0);
        const MessageRequest &update = m_script.requests.at(1);
        QCOMPARE(update.caption, QStringLiteral("Informação"));
        QCOMPARE(update.soundIndex, 2);
        // No language was set in this test, so the titles are the Portuguese ones.
        QCOMPARE(update.titles, QStringList({"Sim", "Não", "Cancelar"}));
    }

    void anAnswerThatIsNotOfferedIsRefused()
    {
        m_script.answer(MessageButton::Cancel);
        // Cancel is not among Yes and No, so the box warns and returns None. ignoreMessage both
        // expects the warning and keeps it out of the output.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not among the buttons"));
        QCOMPARE(m_box->Execute("Atenção", "Eliminar o texto?", DialogType::Confirmation, yesNo, 1, 0), MessageButton::None);
    }

    void aSmallBoxIsWideEnoughForItsTitle_data()
    {
        QTest::addColumn<QString>("title");
        for (const char *title : {"Atenção", "Informação", "Achtung", "Attenzione", "Quindrelo"})
            QTest::newRow(title) << QString::fromUtf8(title);
    }

    void aSmallBoxIsWideEnoughForItsTitle()
    {
        QFETCH(QString, title);
        // request builds the MessageRequest without asking any prompter.
        const MessageRequest request = m_box->request(title, "Sim?", DialogType::Confirmation, yesNo, 1, 0);
        const auto box = MessageDialogPrompter::build(request, m_window);
        box->show(); // the box takes its size as it is shown
        QVERIFY(box->width() >= MessageDialogPrompter::titleBarWidth(title, box->font()));
        // The box must be wider than its title's text by more than 100 pixels.
        QVERIFY(box->width() > QFontMetrics(box->font()).horizontalAdvance(title) + 100);
    }

    void theDialogShowsTheRequest_data()
    {
        QTest::addColumn<DialogType>("type");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::newRow("warning") << DialogType::Warning << QMessageBox::Warning;
        QTest::newRow("error") << DialogType::Error << QMessageBox::Critical;
        QTest::newRow("information") << DialogType::Information << QMessageBox::Information;
        QTest::newRow("confirmation") << DialogType::Confirmation << QMessageBox::Question;
        // A custom dialog shows no icon.
        QTest::newRow("custom") << DialogType::Custom << QMessageBox::NoIcon;
    }

    void theDialogShowsTheRequest()
    {
        QFETCH(DialogType, type);
        QFETCH(QMessageBox::Icon, icon);
        m_dispatcher->setActiveLanguage(LanguageDispatcher::English);
        const MessageRequest request = m_box->request("Information", "A new version is available.\r\rUpdate now?\r\n<b>x</b>",
                                                      type, yesNoCancel, 0, 2);
        const auto box = MessageDialogPrompter::build(request, m_window);
        QCOMPARE(box->windowTitle(), QStringLiteral("Information"));
        QCOMPARE(box->icon(), icon);
        // Carriage returns start lines; the text is shown as written, never as markup.
        QCOMPARE(box->text(), QStringLiteral("A new version is available.\n\nUpdate now?\n<b>x</b>"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QStringList titles;
        // Each offered button is mapped to its QMessageBox standard button to read the title the
        // dialog shows.
        for (const MessageButton button : request.buttons)
            titles << box->button(button == MessageButton::Yes  ? QMessageBox::Yes
                                  : button == MessageButton::No ? QMessageBox::No
                                                                : QMessageBox::Cancel)
                          ->text();
        QCOMPARE(titles, QStringList({"Yes", "No", "Cancel"}));
        QCOMPARE(box->parentWidget(), m_window);
    }

    // The real modal dialog, answered by a click or by Escape on the open box.
    void theDialogReturnsTheButtonPressed_data()
    {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<QString>("press"); // a button's title, or "Escape"
        QTest::addColumn<MessageButton>("expected");
        QTest::newRow("yes") << yesNo << "Sim" << MessageButton::Yes;
        QTest::newRow("no") << yesNo << "Não" << MessageButton::No;
        QTest::newRow("cancel") << yesNoCancel << "Cancelar" << MessageButton::Cancel;
        // Escape gives No when there is no Cancel button, and Cancel when there is one.
        QTest::newRow("escape on yes no") << yesNo << "Escape" << MessageButton::No;
        QTest::newRow("escape on yes no cancel") << yesNoCancel << "Escape" << MessageButton::Cancel;
        QTest::newRow("ok") << MessageButtons(MessageButton::Ok) << "Ok" << MessageButton::Ok;
    }

    void theDialogReturnsTheButtonPressed()
    {
        QFETCH(MessageButtons, buttons);
        QFETCH(QString, press);
        QFETCH(MessageButton, expected);
        // A null prompter makes the box open the real modal dialog. The window is shown so the
        // dialog has a visible parent.
        m_box->setPrompter(nullptr);
        m_window->show();
        // press is captured by value because the lambda runs later, from the polling timer.
        whenModalOpens<QMessageBox>([press](QMessageBox *box) {
            if (press == QLatin1String("Escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == press)
                    button->click();
            }
        });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(m_box->Execute("Atenção", "Quer mesmo fechar o programa?", DialogType::Confirmation, buttons, 1, 0), expected);
        // The time bound shows the dialog was answered by the poll, not left waiting.
        QVERIFY(clock.elapsed() < 5000);
    }

    void enterPressesTheDefaultButton()
    {
        m_box->setPrompter(nullptr);
        m_window->show();
        whenModalOpens<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        // Return presses the default: position 1 of Yes, No is No, and position 0 of Yes, No,
        // Cancel is Yes.
        QCOMPARE(m_box->Execute("Atenção", "Eliminar a imagem?", DialogType::Confirmation, yesNo, 1, 0), MessageButton::No);
        whenModalOpens<QMessageBox>([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        QCOMPARE(m_box->Execute("Informação", "Actualizar agora?", DialogType::Confirmation, yesNoCancel, 0, 2), MessageButton::Yes);
    }
};

QTEST_MAIN(LMDmsgTest)
#include "tst_messagebox.moc"
