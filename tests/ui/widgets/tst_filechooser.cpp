#include "ui/widgets/DialogFileChooser.h"
#include "ui/widgets/ScriptedFileChooser.h"
#include "ModalDialogs.h"
#include "lang/LanguageDispatcher.h"
#include "lang/QtTranslations.h"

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
        QFile(picture).open(QIODevice::WriteOnly);
        QWidget window;
        window.show();
        DialogFileChooser chooser(&window);
        QString shownFilter;
        whenModalOpens<QFileDialog>([&](QFileDialog *dialog) {
            shownFilter = dialog->selectedNameFilter();
            dialog->selectFile(picture);
            static_cast<QDialog *>(dialog)->accept();
        });
        QCOMPARE(chooser.openFile("Abrir ficheiro de imagem", "Ficheiros de imagem (*.bmp)|*.bmp"), picture);
        QCOMPARE(shownFilter, QStringLiteral("Ficheiros de imagem (*.bmp)"));
        QString startFolder;
        whenModalOpens<QFileDialog>([&](QFileDialog *dialog) {
            startFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QCOMPARE(chooser.openFile("Abrir ficheiro de imagem", "Ficheiros de imagem (*.bmp)|*.bmp"), QString());
        QCOMPARE(startFolder, QFileInfo(picture).absolutePath());
    }

    // Qt's own dialog, sized for its columns, in the program's language.
    void theDialogIsQtsOwnAndItsColumnsShowTheirTexts()
    {
        LanguageDispatcher dispatcher;
        dispatcher.setActiveLanguage(LanguageDispatcher::German);
        QtTranslations translations(&dispatcher);
        const auto dialog = DialogFileChooser::build("Bilddatei öffnen", "Bilddateien (*.bmp)|*.bmp", QDir::tempPath());
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        const auto *details = dialog->findChild<QTreeView *>("treeView");
        QVERIFY(details);
        const QFontMetrics metrics(details->font());
        QVERIFY(details->header()->sectionSize(1) > metrics.horizontalAdvance("888.8 KiB"));
        QVERIFY(dialog->width() >= 600);
        if (translations.loaded().isEmpty())
            QSKIP("Qt's translations are not installed (qt6-translations-l10n)");
        QCOMPARE(dialog->findChild<QLabel *>("lookInLabel")->text(), "Suchen in:");
        QCOMPARE(dialog->findChild<QLabel *>("fileNameLabel")->text(), "Datei&name:");
    }
};

QTEST_MAIN(FileChooserTest)
#include "tst_filechooser.moc"
