/*
 * Tests the open-file seam in three ways. DialogFileChooser::dialogFilter turns the table's
 * "label|patterns" pairs into Qt name filters. The ScriptedFileChooser returns queued answers and
 * records every request. The real QFileDialog from DialogFileChooser is answered on screen through
 * whenModalOpens, which must be armed before openFile is called: its polling timer only fires
 * inside the event loop the open dialog runs while openFile waits for its answer. The start-folder
 * test points XDG_CONFIG_HOME at a temporary folder and restores it afterwards, so the user's own
 * folder settings are not read.
 */
#include "ui/widgets/DialogFileChooser.h"
#include "ui/widgets/ScriptedFileChooser.h"
#include "ModalDialogs.h"
#include "lang/LanguageDispatcher.h"
#include "lang/QtTranslations.h"
#include "app/UserError.h"

#include <QAbstractItemView>
#include <QDir>
#include <QScopeGuard>

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QTemporaryDir>
#include <QtTest>

// The open-file seam: the table's filters as the dialog takes them, the real dialog answered on
// screen, and the scripted chooser that command tests use.
class FileChooserTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a filter in the table's form with the filter the dialog shows. A label that
    // already shows its patterns is kept as it is. Otherwise the patterns are appended in
    // parentheses with ";" turned into spaces, so "Pictures|*.bmp;*.dib" becomes "Pictures (*.bmp
    // *.dib)". Several pairs are joined with ";;".
    void fileFiltersBecomeDialogFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("image") << "Ficheiros de imagem (*.bmp)|*.bmp" << "Ficheiros de imagem (*.bmp)";
        QTest::newRow("rich text") << "RichText files (*.rtf)|*.rtf" << "RichText files (*.rtf)";
        QTest::newRow("patterns not shown") << "Pictures|*.bmp;*.dib" << "Pictures (*.bmp *.dib)";
        QTest::newRow("two pairs") << "Images (*.bmp)|*.bmp|All|*.*" << "Images (*.bmp);;All (*.*)";
    }

    void fileFiltersBecomeDialogFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, dialog);
        QCOMPARE(DialogFileChooser::dialogFilter(filter), dialog);
    }

    // One answer is queued, so the first openFile returns it and the second, finding none, returns
    // an empty string as a cancelled dialog does. Both calls go through the FileChooser base, and
    // requests keeps each title and filter in call order.
    void theScriptedFileChooserAnswersAndRecords()
    {
        ScriptedFileChooser chooser;
        chooser.answer(QStringLiteral("/tmp/a.bmp"));
        FileChooser &asked = chooser;
        QCOMPARE(asked.openFile("Abrir ficheiro de imagem", "Ficheiros de imagem (*.bmp)|*.bmp"), QStringLiteral("/tmp/a.bmp"));
        QCOMPARE(asked.openFile("Abrir ficheiro de texto", "Ficheiros RichText (*.rtf)|*.rtf"), QString()); // cancelled
        QCOMPARE(chooser.requests.size(), 2);
        QCOMPARE(chooser.requests.at(1).title, QStringLiteral("Abrir ficheiro de texto"));
        QCOMPARE(chooser.requests.at(1).filter, QStringLiteral("Ficheiros RichText (*.rtf)|*.rtf"));
    }

    // The real dialog: it offers the filter, returns the file chosen and starts the next time in
    // that file's folder.
    void theFileDialogReturnsTheChosenFile()
    {
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("serie.bmp"));
        // Opening for writing creates the empty file, so the dialog can select a file that exists.
        QFile(picture).open(QIODevice::WriteOnly);
        QWidget window;
        window.show();
        DialogFileChooser chooser(&window);
        QString shownFilter;
        whenModalOpens<QFileDialog>([&](QFileDialog *dialog) {
            shownFilter = dialog->selectedNameFilter();
            dialog->selectFile(picture);
            // QFileDialog declares accept() protected. Calling it through QDialog, where it is
            // public, still reaches QFileDialog's override by virtual dispatch, and that override
            // takes the selected file as the answer.
            static_cast<QDialog *>(dialog)->accept();
        });
        QCOMPARE(chooser.openFile("Abrir ficheiro de imagem", "Ficheiros de imagem (*.bmp)|*.bmp"), picture);
        QCOMPARE(shownFilter, QStringLiteral("Ficheiros de imagem (*.bmp)"));
        // The second opening is cancelled, so openFile returns an empty string. Its start folder
        // must still be the folder of the file chosen the first time.
        QString startFolder;
        whenModalOpens<QFileDialog>([&](QFileDialog *dialog) {
            startFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QCOMPARE(chooser.openFile("Abrir ficheiro de imagem", "Ficheiros de imagem (*.bmp)|*.bmp"), QString());
        QCOMPARE(startFolder, QFileInfo(picture).absolutePath());
    }

    // Each kind of file starts where the user keeps such files (later, where the last file of
    // its kind was chosen), never in the program's folder.
    void eachKindStartsInItsOwnFolder()
    {
        // Builds a home with its own picture and document folders and a user-dirs.dirs that names
        // them. The chooser's lookup of the user's folders then finds these.
        QTemporaryDir home;
        const QString pictures = home.filePath("Imagens");
        const QString documents = home.filePath("Documentos");
        for (const QString &folder : {pictures, documents, home.filePath("config")})
            QVERIFY(QDir().mkpath(folder));
        QFile dirs(home.filePath("config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\nXDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
        dirs.close();
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        // The guard puts the old value back even when a failed QVERIFY or QCOMPARE leaves the test
        // early.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", previous); });

        QWidget window;
        window.show();
        DialogFileChooser chooser(&window);
        // Records where the dialog starts and cancels it, so no file is chosen and no folder is
        // remembered between the three kinds. Kind::Any starts in the documents folder.
        const auto startOf = [&](FileChooser::Kind kind) {
            QString start;
            whenModalOpens<QFileDialog>([&](QFileDialog *dialog) {
                start = dialog->directory().absolutePath();
                dialog->reject();
            });
            chooser.openFile("Abrir", "Todos (*)|*", kind);
            return start;
        };
        QCOMPARE(startOf(FileChooser::Kind::Picture), pictures);
        QCOMPARE(startOf(FileChooser::Kind::Document), documents);
        QCOMPARE(startOf(FileChooser::Kind::Any), documents);
    }

    // The program's work folder and backups are not offered, nor taken through a link (a file
    // chosen inside is refused with FileInProgramFolders).
    void theProgramsOwnFoldersAreNeverOffered()
    {
        QTemporaryDir program;
        for (const char *folder : {"@", "backups", "pictures"})
            QVERIFY(QDir(program.path()).mkdir(folder));
        const QString inWork = program.filePath("@/serie.bmp");
        QFile(inWork).open(QIODevice::WriteOnly);
        const QStringList hidden = {program.filePath("@"), program.filePath("backups")};

        // build returns the dialog without running it. "listView" is the object name of the list
        // inside Qt's own dialog.
        const auto dialog = DialogFileChooser::build("Abrir", "Todos (*)|*", program.path(), nullptr, hidden);
        auto *list = dialog->findChild<QAbstractItemView *>("listView");
        QVERIFY(list);
        const auto shown = [&] {
            QStringList names;
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                names << list->model()->index(row, 0, list->rootIndex()).data().toString();
            return names;
        };
        // QTRY because the dialog's file-system model fills the list after the dialog is built.
        // The file inside "@" is not listed either, since its folder is hidden.
        QTRY_COMPARE(shown(), QStringList{"pictures"});

        // Files in nested subfolders count as inside. "@other" begins with the same characters as
        // "@" but is not inside it, so the check compares whole folder names, not string prefixes.
        QVERIFY(DialogFileChooser::isInside(inWork, hidden));
        QVERIFY(DialogFileChooser::isInside(program.filePath("backups/x/y.rtf"), hidden));
        QVERIFY(!DialogFileChooser::isInside(program.filePath("pictures/a.bmp"), hidden));
        QVERIFY(!DialogFileChooser::isInside(program.filePath("@other/a.bmp"), hidden));

        // A folder reached through a link is the folder itself.
        QVERIFY(QFile::link(program.filePath("@"), program.filePath("shortcut")));
        QVERIFY(DialogFileChooser::isInside(program.filePath("shortcut/serie.bmp"), hidden));
    }

    // Qt's own dialog, sized for its columns, in the program's language.
    void theDialogIsQtsOwnAndItsColumnsShowTheirTexts()
    {
        LanguageDispatcher dispatcher;
        dispatcher.setActiveLanguage(LanguageDispatcher::German);
        QtTranslations translations(&dispatcher);
        const auto dialog = DialogFileChooser::build("Bilddatei öffnen", "Bilddateien (*.bmp)|*.bmp", QDir::tempPath());
        // Only the non-native dialog has the named children that these checks look up.
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        const auto *details = dialog->findChild<QTreeView *>("treeView");
        QVERIFY(details);
        const QFontMetrics metrics(details->font());
        // Sized so that a size column with text as wide as "888.8 KiB" is not cut off.
        QVERIFY(details->header()->sectionSize(1) > metrics.horizontalAdvance("888.8 KiB"));
        QVERIFY(dialog->width() >= 600);
        // The layout checks run first because they hold without Qt's translation files; only the
        // label texts need them.
        if (translations.loaded().isEmpty())
            QSKIP("Qt's translations are not installed (qt6-translations-l10n)");
        QCOMPARE(dialog->findChild<QLabel *>("lookInLabel")->text(), "Suchen in:");
        QCOMPARE(dialog->findChild<QLabel *>("fileNameLabel")->text(), "Datei&name:");
    }
};

QTEST_MAIN(FileChooserTest)
#include "tst_filechooser.moc"
