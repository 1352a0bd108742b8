/*
 * Tests the record and attachment commands against a temporary catalogue that holds a chosen
 * number of series. Each test first calls start(), which builds the folder, prepares it through
 * Startup, opens the datasets and wires the strings, the message box and both command objects onto
 * the one series dataset. Where a dialog would appear, the test queues an answer on the scripted
 * prompter or file chooser before executing an action. It then checks the dataset's state, row
 * count and column values, the requests those scripts recorded, and the signals emitted. The
 * Update calls report whether a command is offered in the current state.
 */
#include "app/Startup.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "rtf/RtfReader.h"
#include "ui/commands/AttachmentCommands.h"
#include "ui/commands/RecordCommands.h"
#include "ui/widgets/MessageBox.h"
#include "ui/widgets/ScriptedFileChooser.h"
#include "ui/widgets/ScriptedPrompter.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

// The editing commands on a real catalogue, with scripted answers where a person would click.
#include <sys/stat.h>

class CommandsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TemporaryProgramFolder> m_folder;
    // Passed to both Startup and DataModule, so it is shared across one test's whole setup.
    RecordingNotifier m_notifier;
    std::unique_ptr<Startup> m_startup;
    std::unique_ptr<DataModule> m_data;
    std::unique_ptr<StringHolder> m_messages;
    std::unique_ptr<MessageBox> m_box;
    // Held by value and kept across tests; the message box stores its address in start(), so it
    // must outlive m_box.
    ScriptedPrompter m_prompter;
    // AttachmentCommands takes this by reference, so each answer queued here is what the next
    // picture or text action receives as the chosen path.
    ScriptedFileChooser m_files;
    std::unique_ptr<RecordCommands> m_records;
    std::unique_ptr<AttachmentCommands> m_attachments;

    // Builds the whole fixture anew for a catalogue of `series` rows; cleanup() must have torn
    // down the previous one first.
    void start(int series)
    {
        m_folder = std::make_unique<TemporaryProgramFolder>(series);
        m_startup = std::make_unique<Startup>(m_folder->path(), m_notifier);
        // Preparing must report nothing, which is an empty optional, before DataModule opens the
        // same folder.
        QCOMPARE(m_startup->prepare({}), std::nullopt);
        m_data = std::make_unique<DataModule>(m_folder->path(), m_notifier);
        m_data->openDatasets();
        m_messages = std::make_unique<StringHolder>(LanguageTables::mainWindow(), "JvStrHolder.Strings", m_data->siLangDispatcher);
        m_box = std::make_unique<MessageBox>();
        m_box->setButtonTitles({"Sim", "Não", "OK", "Cancelar"});
        m_box->setPrompter(&m_prompter);
        // Reassigning clears answers and requests left from an earlier test while keeping the same
        // object, so the pointer the box just took stays valid.
        m_prompter = ScriptedPrompter();
        m_files = ScriptedFileChooser();
        // Both command objects act on the same qrySeries dataset, and AttachmentCommands also gets
        // the record commands, so their state checks see one shared cursor.
        m_records = std::make_unique<RecordCommands>(*m_data->qrySeries, *m_messages, *m_box);
        m_attachments = std::make_unique<AttachmentCommands>(*m_data->qrySeries, *m_records, *m_messages, *m_box, m_files);
    }

    // Valid only between start() and cleanup().
    Dataset &series() { return *m_data->qrySeries; }

    // Writes the bytes into the temporary folder and returns the full path, ready to queue as a
    // chooser answer.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_folder->filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // A solid square encoded as BMP, so its exact bytes can be compared with what the picture
    // column stores.
    static QByteArray bitmap(int side, Qt::GlobalColor colour)
    {
        QImage image(side, side, QImage::Format_RGB888);
        image.fill(colour);
        return encodedImage(image, "BMP");
    }

private slots:
    // Qt runs this after every test function; it resets in reverse order of construction so the
    // commands let go of the box, strings and dataset before those are destroyed, and the folder
    // goes last.
    void cleanup()
    {
        m_attachments.reset();
        m_records.reset();
        m_box.reset();
        m_messages.reset();
        m_data.reset();
        m_startup.reset();
        m_folder.reset();
    }

    // With two rows in browse, save and cancel are off while new and delete are on; editing a
    // field swaps that.
    void offersCommandsByState()
    {
        start(2);
        QVERIFY(!m_records->ActionSaveUpdate());
        QVERIFY(!m_records->ActionCancelUpdate());
        // New takes the save state as input and is offered only while save is not.
        QVERIFY(m_records->ActionNewUpdate(m_records->ActionSaveUpdate()));
        QVERIFY(m_records->ActionDeleteUpdate()); // two rows
        series().Edit();
        series().FieldByName("nome_serie").setAsString("typed");
        QVERIFY(m_records->ActionSaveUpdate());
        QVERIFY(m_records->ActionCancelUpdate());
        QVERIFY(!m_records->ActionNewUpdate(m_records->ActionSaveUpdate()));
        // Cancelling returns to browse so the deletes below act on stored rows; each delete needs
        // its own queued Yes.
        m_records->ActionCancelExecute();
        m_prompter.answer(MessageButton::Yes);
        m_records->ActionDeleteExecute();
        QVERIFY(m_records->ActionDeleteUpdate()); // the only series can go too
        m_prompter.answer(MessageButton::Yes);
        m_records->ActionDeleteExecute();
        QCOMPARE(series().RecordCount(), 0);
        QVERIFY(!m_records->ActionDeleteUpdate()); // nothing left to delete
    }

    // With no rows, the attachment actions are neither offered nor performed: the queued file
    // answer is never taken and the dataset stays in browse.
    void attachmentsNeedASeries()
    {
        start(0);
        QVERIFY(!m_attachments->ActionAddPictureUpdate());
        QVERIFY(!m_attachments->ActionAddTextUpdate());
        m_files.answer(file("p.bmp", bitmap(4, Qt::red)));
        m_attachments->ActionAddPictureExecute();
        QCOMPARE(m_files.requests.size(), 0); // not even asked
        QCOMPARE(series().RecordCount(), 0);
        QCOMPARE(series().state(), Dataset::State::Browse);

        // Inserting a row is enough to enable them, even before it is saved.
        m_records->ActionNewExecute(); // a series being inserted takes them
        QVERIFY(m_attachments->ActionAddPictureUpdate());
        QVERIFY(m_attachments->ActionAddTextUpdate());
    }

    void anEmptyCatalogueOffersNew()
    {
        start(0);
        QVERIFY(m_records->ActionNewUpdate(m_records->ActionSaveUpdate()));
        QSignalSpy started(m_records.get(), &RecordCommands::newSeriesStarted);
        QSignalSpy counts(m_records.get(), &RecordCommands::recordCountChanged);
        m_records->ActionNewExecute();
        QCOMPARE(started.size(), 1);
        // Inserting does not emit recordCountChanged; only the save does, and it carries the new
        // count, 1.
        QCOMPARE(counts.size(), 0); // the count waits for the save
        series().FieldByName("nome_serie").setAsString("Primeira");
        m_records->ActionSaveExecute();
        QCOMPARE(counts.takeLast().at(0).toInt(), 1);
    }

    // Reopens the thirty rows sorted by series name to check where the cursor goes after a save.
    void aSavedNewSeriesLandsInItsSortedPlace()
    {
        start(30);
        series().Close();
        series().setSQL(SeriesQueries::sortedText(SeriesQueries::SortAttribute::SeriesName, true));
        series().Open();
        m_records->ActionNewExecute();
        // Rows are numbered from 0, so with thirty stored rows the one being inserted sits at 30.
        QCOMPARE(series().RecNo(), 30); // at the end while being inserted
        series().FieldByName("nome_serie").setAsString("A");
        QSignalSpy counts(m_records.get(), &RecordCommands::recordCountChanged);
        m_records->ActionSaveExecute();
        // After the save the cursor follows the row to its sorted place; "A" comes first, at 0,
        // and the count becomes 31.
        QCOMPARE(series().RecNo(), 0);
        QCOMPARE(series().FieldByName("nome_serie").AsString(), "A");
        QCOMPARE(counts.takeLast().at(0).toInt(), 31);
    }

    // Cancelling an edit restores the stored name; cancelling an insert drops the new row, so
    // three rows remain and the state is browse.
    void cancelDropsANewRowAndRestoresAnEditedOne()
    {
        start(3);
        const QString stored = series().FieldByName("nome_serie").AsString();
        series().Edit();
        series().FieldByName("nome_serie").setAsString("changed");
        m_records->ActionCancelExecute();
        QCOMPARE(series().FieldByName("nome_serie").AsString(), stored);
        m_records->ActionNewExecute();
        m_records->ActionCancelExecute();
        QCOMPARE(series().RecordCount(), 3);
        QCOMPARE(series().state(), Dataset::State::Browse);
    }

    // Language 1 quotes the name with doubled single quotes and language 3 with double quotes.
    void deleteAsksWithTheNameAndNoAsDefault_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("question");
        QTest::newRow("Portuguese") << 1 << "Eliminar a série ''Lost''?";
        QTest::newRow("English") << 3 << "Delete the serie \"Lost\"?";
    }

    // The rename is posted first so the question quotes "Lost" rather than a generated name.
    void deleteAsksWithTheNameAndNoAsDefault()
    {
        QFETCH(int, language);
        QFETCH(QString, question);
        start(2);
        m_data->siLangDispatcher->setActiveLanguage(language);
        series().Edit();
        series().FieldByName("nome_serie").setAsString("Lost");
        series().Post();

        // With no answer queued, the prompter takes the default button; that must be No, so both
        // rows stay.
        m_records->ActionDeleteExecute(); // no answer queued: Enter presses the default, No
        QCOMPARE(series().RecordCount(), 2);
        QCOMPARE(m_prompter.requests.size(), 1);
        const MessageRequest &asked = m_prompter.requests[0];
        QCOMPARE(asked.text, question);
        QCOMPARE(asked.caption, m_messages->at(MessageIndex::Attention));
        QCOMPARE(asked.type, DialogType::Confirmation);
        QCOMPARE(asked.defaultButton(), MessageButton::No);
        QCOMPARE(asked.soundIndex, 0);

        m_prompter.answer(MessageButton::Yes);
        // The spy starts after the refused delete, so the last emission it holds belongs to the
        // confirmed one and carries 1.
        QSignalSpy counts(m_records.get(), &RecordCommands::recordCountChanged);
        m_records->ActionDeleteExecute();
        QCOMPARE(series().RecordCount(), 1);
        QCOMPARE(counts.takeLast().at(0).toInt(), 1);
    }

    // Adding a picture stores the file's bytes unchanged, puts the decoded image on the clipboard
    // and returns to browse; afterwards add is off while change and delete are on.
    void addsAPictureAndTheClipboardHoldsIt()
    {
        start(2);
        QVERIFY(m_attachments->ActionAddPictureUpdate());
        QVERIFY(!m_attachments->ActionChangePictureUpdate());
        const QByteArray picture = bitmap(8, Qt::red);
        m_files.answer(file("red.bmp", picture));
        m_attachments->ActionAddPictureExecute();
        // The title and the filter, written in "description|pattern" form, come from the
        // Portuguese strings.
        QCOMPARE(m_files.requests[0].title, "Abrir ficheiro de imagem");
        QCOMPARE(m_files.requests[0].filter, "Ficheiros de imagem (*.bmp)|*.bmp");
        QCOMPARE(series().state(), Dataset::State::Browse);
        QCOMPARE(series().FieldByName("imagem").AsBytes(), picture); // the file's own bytes
        QCOMPARE(QGuiApplication::clipboard()->image().pixelColor(0, 0), QColor(Qt::red));
        QVERIFY(!m_attachments->ActionAddPictureUpdate());
        QVERIFY(m_attachments->ActionChangePictureUpdate());
        QVERIFY(m_attachments->ActionDelPictureUpdate());
    }

    void aBadPictureChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not a bitmap") << QByteArray("GIF89a not a bitmap at all");
        // The first 40 bytes of a 16-pixel bitmap.
        QTest::newRow("truncated bitmap") << bitmap(16, Qt::blue).left(40);
        QTest::newRow("empty file") << QByteArray();
    }

    // Each bad file raises UserError while the row stays in browse with a null picture; the text
    // placed on the clipboard beforehand shows that the clipboard was not touched.
    void aBadPictureChangesNothing()
    {
        QFETCH(QByteArray, contents);
        start(2);
        QGuiApplication::clipboard()->setText("kept");
        m_files.answer(file("bad.bmp", contents));
        QVERIFY_THROWS_EXCEPTION(UserError, m_attachments->ActionAddPictureExecute());
        QCOMPARE(series().state(), Dataset::State::Browse);
        QVERIFY(series().FieldByName("imagem").isNull());
        QCOMPARE(QGuiApplication::clipboard()->text(), "kept");
    }

    // Changing a picture asks first: No opens no file dialog, so requests stays at the one made by
    // the add.
    void changingAPictureAsksAndACancelledDialogKeepsIt()
    {
        start(2);
        m_files.answer(file("one.bmp", bitmap(4, Qt::green)));
        m_attachments->ActionAddPictureExecute();
        const QByteArray first = series().FieldByName("imagem").AsBytes();

        m_prompter.answer(MessageButton::No);
        m_attachments->ActionChangePictureExecute();
        QCOMPARE(m_files.requests.size(), 1); // no dialog after No

        m_prompter.answer(MessageButton::Yes);
        // Yes with no chooser answer queued acts as a cancelled dialog, leaving the first picture
        // and browse state, while the last question asked is the ChangeImage message.
        m_attachments->ActionChangePictureExecute(); // the dialog is cancelled
        QCOMPARE(series().FieldByName("imagem").AsBytes(), first);
        QCOMPARE(series().state(), Dataset::State::Browse);
        QCOMPARE(m_prompter.requests.last().text, m_messages->at(MessageIndex::ChangeImage));
    }

    // Deleting asks first: No keeps the picture, Yes empties the column and makes add available
    // again; the synopsis behaves the same way.
    void deletingThePictureOrTheTextEmptiesTheColumn()
    {
        start(2);
        m_files.answer(file("one.bmp", bitmap(4, Qt::green)));
        m_attachments->ActionAddPictureExecute();
        m_prompter.answer(MessageButton::No);
        m_attachments->ActionDelPictureExecute();
        QVERIFY(m_attachments->ActionDelPictureUpdate());
        m_prompter.answer(MessageButton::Yes);
        m_attachments->ActionDelPictureExecute();
        QVERIFY(series().FieldByName("imagem").isNull());
        QVERIFY(m_attachments->ActionAddPictureUpdate());

        m_files.answer(file("s.rtf", "{\\rtf1\\ansi Uma sinopse.\\par}"));
        m_attachments->ActionAddTextExecute();
        m_prompter.answer(MessageButton::Yes);
        m_attachments->ActionDelTextExecute();
        QVERIFY(series().FieldByName("texto").AsString().isEmpty());
        QVERIFY(m_attachments->ActionAddTextUpdate());
    }

    // An RTF synopsis is stored as given: the header and the bold control word survive, and
    // converting it back decodes the escaped byte into "série".
    void addsASynopsisWithItsFormatting()
    {
        start(2);
        m_files.answer(file("s.rtf", "{\\rtf1\\ansi\\ansicpg1252 {\\b Estreia} em 2004: a s\\'e9rie.\\par}"));
        m_attachments->ActionAddTextExecute();
        QCOMPARE(m_files.requests[0].filter, "Ficheiros RichText (*.rtf)|*.rtf");
        const QByteArray stored = series().FieldByName("texto").AsString().toLatin1();
        QVERIFY(stored.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
        QCOMPARE(rtfToPlainText(stored), "Estreia em 2004: a série.");
        QVERIFY(stored.contains("\\b"));
        QVERIFY(m_attachments->ActionChangeTextUpdate());
    }

    void aPlainTextSynopsisIsLoadedAsText_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("Uma s\xc3\xa9rie sobre far\xc3\xb3is.\nSegunda linha.") << "Uma série sobre faróis.\nSegunda linha.";
        QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xef\xbb\xbfK\xc3\xb6nig") << "König";
        // Byte 0x80 must become the euro sign and the CR LF pair a single line break.
        QTest::newRow("Windows-1252") << QByteArray("Cr\xf3nica \x80 5\r\n\tfim") << "Crónica € 5\n\tfim";
    }

    // A plain-text file is wrapped into RTF before it is stored; converting the stored RTF back
    // must give the decoded text.
    void aPlainTextSynopsisIsLoadedAsText()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, text);
        start(2);
        m_files.answer(file("notes.txt", contents));
        m_attachments->ActionAddTextExecute();
        QCOMPARE(series().state(), Dataset::State::Browse);
        const QByteArray stored = series().FieldByName("texto").AsString().toLatin1();
        QVERIFY(stored.startsWith("{\\rtf1"));
        QCOMPARE(rtfToPlainText(stored), text);
    }

    void aBinarySynopsisFileChangesNothing()
    {
        start(2);
        m_files.answer(file("picture.rtf", bitmap(4, Qt::red)));
        // try/catch instead of QVERIFY_THROWS_EXCEPTION so the message can be checked for the file
        // name and "RTF".
        try {
            m_attachments->ActionAddTextExecute();
            QFAIL("no error");
        } catch (const UserError &error) {
            QVERIFY(error.message().contains("picture.rtf"));
            QVERIFY(error.message().contains("RTF"));
        }
        QCOMPARE(series().state(), Dataset::State::Browse);
        QVERIFY(series().FieldByName("texto").AsString().isEmpty());
    }

    // A file too large to be a synopsis is refused with the limits in the message, before it is
    // read whole; the row is left as it was.
    void aSynopsisTooLargeIsRefused_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // 5 << 20 is 5,242,880 bytes of filler, above the 4 MB the message must name.
        QTest::newRow("5 MB") << "{\\rtf1\\ansi " + QByteArray(5 << 20, 'x') + "}";
        QTest::newRow("200,000 paragraphs") << "{\\rtf1\\ansi " + QByteArray("\\par ").repeated(200'000) + "}";
    }

    // Both rows must be refused with a message naming both limits; QVERIFY2 prints the message if
    // it does not.
    void aSynopsisTooLargeIsRefused()
    {
        QFETCH(QByteArray, contents);
        start(2);
        m_files.answer(file("huge.rtf", contents));
        try {
            m_attachments->ActionAddTextExecute();
            QFAIL("no error");
        } catch (const UserError &error) {
            QVERIFY2(error.message().contains("4 MB") && error.message().contains("100"), qPrintable(error.message()));
        }
        QCOMPARE(series().state(), Dataset::State::Browse);
        QVERIFY(series().FieldByName("texto").AsString().isEmpty());
    }

    // A FIFO (or a device) under a picture's or synopsis's name would block the open for ever.
    void aFileThatIsNotRegularIsUnreadable()
    {
        start(2);
        const QString fifo = m_folder->filePath("fifo.bmp");
        // mkfifo returns 0 once the named pipe exists, readable and writable by the owner only.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        m_files.answer(fifo);
        try {
            m_attachments->ActionAddPictureExecute();
            QFAIL("no error");
        } catch (const UserError &error) {
            QVERIFY2(error.message().contains("not a regular file"), qPrintable(error.message()));
        }
        // Each execute consumes one queued answer, so the text action needs its own.
        m_files.answer(fifo);
        QVERIFY_THROWS_EXCEPTION(UserError, m_attachments->ActionAddTextExecute());
    }

    // A path to a missing file fails with the FileInUse message and, unlike the other failures
    // here, leaves the row in edit state.
    void anUnreadableSynopsisLeavesTheRowEditingWithMessage13()
    {
        start(2);
        m_files.answer(m_folder->filePath("gone.rtf"));
        try {
            m_attachments->ActionAddTextExecute();
            QFAIL("no error");
        } catch (const UserError &error) {
            QCOMPARE(error.message(), m_messages->at(MessageIndex::FileInUse));
        }
        QCOMPARE(series().state(), Dataset::State::Edit);
    }

    // Adding a picture to a row being inserted keeps the typed name, so the saved row has both and
    // the count rises to 2.
    void aPictureForANewSeriesStoresBoth()
    {
        start(1);
        m_records->ActionNewExecute();
        series().FieldByName("nome_serie").setAsString("Nova");
        m_files.answer(file("n.bmp", bitmap(4, Qt::yellow)));
        m_attachments->ActionAddPictureExecute();
        QCOMPARE(series().RecordCount(), 2);
        QCOMPARE(series().FieldByName("nome_serie").AsString(), "Nova");
        QVERIFY(!series().FieldByName("imagem").isNull());
    }
};

// QTEST_MAIN creates the application object that the clipboard checks need.
QTEST_MAIN(CommandsTest)
#include "tst_commands.moc"
