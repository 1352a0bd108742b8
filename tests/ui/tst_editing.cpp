/*
 * Drives the main window through WindowFixture the way a user would, with focus, key clicks and
 * triggered actions, and checks both the widgets and the Dataset behind them. Each test builds its
 * own fixture with its own series, so no rows are shared between tests. Several steps depend on
 * their order: actions are refreshed after the dataset starts editing and before the key that
 * should reach them, and answers for the prompter or file chooser are queued before the action
 * that asks. Where the stored value matters, it is checked through the dataset and also by SQL run
 * directly on the series connection.
 */
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "rtf/RtfReader.h"
#include "ui/ActionList.h"
#include "ui/editors/CheckedComboBox.h"
#include "ui/PictureBox.h"
#include "ui/widgets/ScriptedFileChooser.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>

// Editing a series in the shown window, as a person does it: keys, clicks and commands.
class EditingTest : public QObject
{
    Q_OBJECT

    static QAction *action(const WindowFixture &run, const QString &name)
    {
        return run.window->findChild<QAction *>(name);
    }

    // activateWindow comes before setFocus, and QTRY_VERIFY waits because focus reaches the widget
    // through the window system, not at once.
    static void focus(QWidget *widget)
    {
        widget->window()->activateWindow();
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
    }

private slots:
    void ctrlCCancelsWhileEditingAndCopiesOtherwise()
    {
        WindowFixture run(3);
        QVERIFY(QTest::qWaitForWindowActive(run.window.get()));
        auto *name = run.find<QLineEdit>("DBNome");
        const QString stored = name->text();
        focus(name);

        // Browsing: the box copies.
        QApplication::clipboard()->clear();
        name->selectAll();
        // While the dataset is browsing, Ctrl+C is the line edit's own copy, so the selected
        // stored name lands on the clipboard.
        QTest::keyClick(name, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), stored);
        QVERIFY(!run.series()->isEditing());

        // Editing: Cancel runs and nothing is copied.
        QTest::keyClicks(name, "zz");
        QVERIFY(run.series()->isEditing());
        // The enabled actions are refreshed after typing puts the series into editing; Ctrl+C then
        // runs Cancel instead of copying, which the name reverting and the clipboard keeping
        // "unchanged" both show.
        run.window->actionList()->updateActions();
        QApplication::clipboard()->setText("unchanged");
        name->selectAll();
        QTest::keyClick(name, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!run.series()->isEditing());
        QCOMPARE(name->text(), stored);
        QCOMPARE(QApplication::clipboard()->text(), "unchanged");
    }

    void theFourthDigitOfAYearMovesOn()
    {
        WindowFixture run(3);
        QVERIFY(QTest::qWaitForWindowActive(run.window.get()));
        auto *year = run.find<QLineEdit>("DBYear");
        focus(year);
        year->clear();
        // Three digits leave the focus in place; the fourth completes the year, moves the focus to
        // DBEditor and puts 1998 into the field "ano".
        QTest::keyClicks(year, "199");
        QVERIFY(year->hasFocus());
        QTest::keyClicks(year, "8");
        QTRY_VERIFY(run.find<QLineEdit>("DBEditor")->hasFocus());
        QCOMPARE(run.series()->FieldByName("ano").AsString(), "1998");

        // Moving through the series does not pull the focus away from where the user is.
        run.trigger("ActionSave");
        auto *grid = run.window->findChild<QWidget *>("JvDBGrid");
        focus(grid);
        // The row is moved through the dataset, not by a grid key, so any change of focus could
        // only come from the window reacting to the new row.
        run.series()->Next();
        QVERIFY(grid->hasFocus());
    }

    // A value longer than its box shows its start on every series shown; the user typing at
    // the end stays at the end.
    void everyBoxShowsTheStartOfALongValue()
    {
        WindowFixture run(3);
        const char *const boxes[] = {"DBNome", "DBOriginal", "DBEditor"};
        const QString longText = "Estrella Producciones Internacionales Reunidas";
        QSqlQuery query(run.data->FDConnectionSeries->database());
        // One update gives all three rows the same long text, and Refresh reloads it so the boxes
        // show it on every row.
        QVERIFY(query.exec(QString("update serie set nome_serie = '%1', nome_original = '%1', editor = '%1'").arg(longText)));
        run.series()->Refresh();
        for (int row : {0, 1, 2}) {
            run.series()->moveTo(row);
            for (const char *name : boxes) {
                auto *box = run.find<QLineEdit>(name);
                QCOMPARE(box->text(), longText);
                // The box name is passed as the failure message, so a failure says which box did
                // not show the start of the value.
                QVERIFY2(box->cursorPosition() == 0, name);
            }
        }
        auto *producer = run.find<QLineEdit>("DBEditor");
        focus(producer);
        // end(false) moves the cursor to the end without selecting, so the typed " SA" is appended
        // rather than replacing the text.
        producer->end(false);
        QTest::keyClicks(producer, " SA");
        QCOMPARE(producer->text(), longText + " SA");
        QCOMPARE(producer->cursorPosition(), producer->text().size());
        // The field already holds the typed text before any save, so typing writes through to the
        // row while it is being edited.
        QCOMPARE(run.series()->FieldByName("editor").AsString(), longText + " SA");
    }

    // Cancel shows the stored synopsis again, though the row's text is the one the box showed
    // before the typing.
    void cancelShowsTheStoredSynopsisAgain()
    {
        WindowFixture run(2);
        auto *box = run.find<QTextEdit>("JvDBRichEdit");
        const QString stored = box->toPlainText();
        focus(box);
        QTest::keyClicks(box, "typed");
        // QTRY_VERIFY waits, since the switch to editing may follow the key events rather than
        // happen during them.
        QTRY_VERIFY(run.series()->isEditing());
        QVERIFY(box->toPlainText() != stored);
        run.trigger("ActionCancel");
        QVERIFY(!run.series()->isEditing());
        QCOMPARE(box->toPlainText(), stored);
    }

    void typingASynopsisStoresItAsRtf()
    {
        WindowFixture run(2);
        auto *box = run.find<QTextEdit>("JvDBRichEdit");
        focus(box);
        QTest::keyClicks(box, "Uma serie");
        box->insertPlainText(QStringLiteral(" sobre faróis.")); // keys beyond ASCII, as an input method gives them
        QTRY_VERIFY(run.series()->isEditing());
        run.trigger("ActionSave");
        const QByteArray stored = run.series()->FieldByName("texto").AsString().toLatin1();
        // The stored synopsis is an RTF document with a Windows-1252 code page header; toLatin1
        // turns the field back into the 8-bit bytes that rtfToPlainText reads.
        QVERIFY(stored.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
        QCOMPARE(rtfToPlainText(stored), "Uma serie sobre faróis.");

        // Clearing the box by hand stores a document without text, which is not an empty column.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTRY_VERIFY(run.series()->isEditing());
        run.trigger("ActionSave");
        // The saved empty document still has RTF markup, so the column is not empty and
        // ActionAddText stays disabled once the actions are refreshed.
        QVERIFY(!run.series()->FieldByName("texto").AsString().isEmpty());
        run.window->actionList()->updateActions();
        QVERIFY(!action(run, "ActionAddText")->isEnabled());
    }

    // A synopsis too long to lay out quickly shows its first part and a notice; the box is then
    // read-only, so that the shortened text is never stored, and the stored bytes stay as they are.
    void aHugeSynopsisIsShownShortenedAndNeverRewritten_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("notice");
        // 1 << 20 is 1,048,576 letters; the next row is 1,000,000 "\par " groups, 5,000,000 bytes;
        // 5,000 letters is short enough to show whole with no notice; 2 << 20 is 2,097,152 bytes
        // with no RTF header.
        QTest::newRow("one 1 MB word") << "{\\rtf1\\ansi " + QByteArray(1 << 20, 'x') + "}" << true;
        QTest::newRow("a million empty paragraphs") << "{\\rtf1\\ansi " + QByteArray("\\par ").repeated(1'000'000) + "}"
                                                    << true;
        QTest::newRow("a 5,000-letter word") << "{\\rtf1\\ansi " + QByteArray(5000, 'y') + "}" << false;
        QTest::newRow("not RTF, 2 MB of text") << QByteArray(2 << 20, 'z') << true;
    }

    void aHugeSynopsisIsShownShortenedAndNeverRewritten()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, notice);
        WindowFixture run(2);
        Dataset *series = run.series();
        series->Edit();
        // fromLatin1 maps each byte to one character, so toLatin1 at the end can give back exactly
        // the stored bytes.
        series->FieldByName("texto").setAsString(QString::fromLatin1(stored));
        series->Post();
        // Moving away and back makes the box load the row afresh from the stored field, as it
        // would when the user browses to it.
        series->First();
        series->Next();
        series->First();
        auto *box = run.find<QTextEdit>("JvDBRichEdit");
        QVERIFY(box->isReadOnly());
        // The shown text is shortened below 110,000 characters; the 5,000-letter row also stays
        // under that limit, only without the notice.
        QVERIFY(box->document()->characterCount() < 110'000);
        // The notice's last sentence may be in English or Portuguese, so either ending counts.
        QCOMPARE(box->toPlainText().endsWith("The stored synopsis is unchanged.]")
                     || box->toPlainText().endsWith("A sinopse guardada não foi alterada.]"),
                 notice);
        // grab forces layout and painting, so a layout too slow for the box would show up at this
        // point.
        box->grab(); // laid out and painted
        focus(box);
        QTest::keyClicks(box, "typed");
        // processEvents lets any queued reaction to the keys reach the dataset before the row is
        // checked for an edit.
        QCoreApplication::processEvents();
        QVERIFY(!series->isEditing());
        QCOMPARE(series->FieldByName("texto").AsString().toLatin1(), stored);

        // The next series, with an ordinary synopsis, can be edited again.
        series->Next();
        // Moving to a row with an ordinary synopsis must turn read-only off again, so the setting
        // belongs to the row shown.
        QVERIFY(!box->isReadOnly());
    }

    void newSaveAndDeleteKeepTheCount()
    {
        WindowFixture run(2, 2);
        auto *count = run.find<QLabel>("lblCount");
        QCOMPARE(count->text(), "2");
        QVERIFY(!run.find<PictureBox>("JvDBImage")->image().isNull());

        run.trigger("ActionNew");
        QCOMPARE(run.series()->state(), Dataset::State::Insert);
        QVERIFY(run.find<PictureBox>("JvDBImage")->image().isNull());
        // The count does not change while a new series is only being inserted; it reaches 3 when
        // the series is saved.
        QCOMPARE(count->text(), "2");
        QTest::keyClicks(run.find<QLineEdit>("DBNome"), "Nova serie");
        run.trigger("ActionSave");
        QCOMPARE(count->text(), "3");
        QCOMPARE(run.series()->FieldByName("nome_serie").AsString(), "Nova serie");

        // The answer is queued before the delete asks for it; the question quotes the name between
        // two single quotes on each side.
        run.prompter.answer(MessageButton::Yes);
        run.trigger("ActionDelete");
        QCOMPARE(count->text(), "2");
        QCOMPARE(run.prompter.requests.last().text, "Eliminar a série ''Nova serie''?");
    }

    void aNumberTooLargeForItsFieldIsRefusedAsTyped_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        // 40000 and 99999 are above 32767, 12345678 is far above it, and a minus sign alone is not
        // a number; all of them get the same message.
        QTest::newRow("seasons") << "DBTemporadas" << "temporadas" << "40000";
        QTest::newRow("episodes") << "DBEpisodios" << "episodios" << "99999";
        QTest::newRow("duration") << "DBDuracao" << "duracao" << "12345678";
        QTest::newRow("a sign alone") << "DBTemporadas" << "temporadas" << "-";
    }

    void aNumberTooLargeForItsFieldIsRefusedAsTyped()
    {
        QFETCH(QString, box);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        WindowFixture run(2);
        auto *edit = run.find<QLineEdit>(box);
        const QString key = run.series()->FieldByName("PK").AsString();
        // Reads the column straight from the catalogue, so the check sees what was actually
        // written and not what the dataset holds.
        const auto stored = [&] {
            QSqlQuery query(run.data->FDConnectionSeries->database());
            query.exec(QStringLiteral("select %1 from serie where PK = %2").arg(field, key));
            return query.next() ? query.value(0).toString() : QStringLiteral("(no row)");
        };
        const QString before = stored();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // The refusal comes only when saving, so typing is never interrupted by a notice.
        QVERIFY(run.notifier.notices.isEmpty()); // typing is not interrupted
        run.trigger("ActionSave");
        QCOMPARE(run.notifier.notices.size(), 1);
        QCOMPARE(run.notifier.notices[0].text,
                 QStringLiteral("\"%1\" não é um número inteiro entre -32768 e 32767. Corrija o valor ou cancele as alterações.").arg(typed));
        QCOMPARE(run.series()->state(), Dataset::State::Edit);
        // The dataset stays in Edit and the box keeps the rejected text, so the user can correct
        // it or cancel.
        QCOMPARE(edit->text(), typed);
        // Nothing of it reached the catalogue, not even the part that would fit.
        QCOMPARE(stored(), before);

        // Corrected, it is stored as typed.
        edit->selectAll();
        QTest::keyClicks(edit, "321");
        run.trigger("ActionSave");
        QCOMPARE(run.series()->state(), Dataset::State::Browse);
        QCOMPARE(run.series()->FieldByName(field).AsString(), "321");
        QCOMPARE(stored(), "321");
    }

    void aGenreTickThatStoresANewSeriesCountsIt()
    {
        WindowFixture run(2);
        auto *count = run.find<QLabel>("lblCount");
        run.trigger("ActionNew");
        QTest::keyClicks(run.find<QLineEdit>("DBNome"), "Nova serie");
        // Ticking the first genre stores the new series at once, so the state is Browse and both
        // RecordCount and the label read 3.
        run.find<CheckedComboBox>("JvccbGeneros")->toggle(0);
        QCOMPARE(run.series()->state(), Dataset::State::Browse); // stored by the tick
        QCOMPARE(run.series()->RecordCount(), 3);
        QCOMPARE(count->text(), "3");

        // A new series that is cancelled was never stored, so the count stays at 3.
        run.trigger("ActionNew"); // a new series dropped again leaves the count
        run.trigger("ActionCancel");
        QCOMPARE(count->text(), "3");
    }

    void aPictureChosenInTheWindowIsShown()
    {
        WindowFixture run(2);
        ScriptedFileChooser files;
        // The scripted chooser returns the paths queued with answer instead of opening a dialog.
        run.window->setFileChooser(&files);
        QImage image(6, 6, QImage::Format_RGB888);
        image.fill(Qt::magenta);
        const QString path = run.folder.filePath("magenta.bmp");
        QVERIFY(image.save(path, "BMP"));
        files.answer(path);
        run.trigger("ActionAddPicture");
        // Pixel (0,0) of the 6×6 magenta picture shows that the chosen file was loaded into the
        // row.
        QCOMPARE(run.find<PictureBox>("JvDBImage")->image().pixelColor(0, 0), QColor(Qt::magenta));
        QCOMPARE(run.series()->state(), Dataset::State::Browse);

        // A bad file is reported by the general error report and changes nothing.
        const QString bad = run.folder.filePath("bad.bmp");
        writeFile(bad, "not a picture");
        files.answer(bad);
        // Queued for the question that changing a picture asks before the file is chosen.
        run.prompter.answer(MessageButton::Yes);
        const int notices = run.notifier.notices.size();
        run.trigger("ActionChangePicture");
        // The notice count is taken before the action, so exactly one new notice is expected from
        // the bad file.
        QCOMPARE(run.notifier.notices.size(), notices + 1);
        QVERIFY(run.notifier.notices.last().text.contains("não é uma imagem bitmap (BMP)"));
        QCOMPARE(run.find<PictureBox>("JvDBImage")->image().pixelColor(0, 0), QColor(Qt::magenta));
        // Cleared before the local chooser is destroyed, so the window is not left pointing at it.
        run.window->setFileChooser(nullptr);
    }
};

QTEST_MAIN(EditingTest)
#include "tst_editing.moc"
