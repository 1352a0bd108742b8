// Qt's own texts (here the file dialog's) follow the interface language, from Qt's catalogues.
#include "lang/LanguageDispatcher.h"
#include "lang/QtTranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTest>

class QtTranslationsTest : public QObject
{
    Q_OBJECT

    static QString fileDialog(const char *text) { return QCoreApplication::translate("QFileDialog", text); }

private slots:
    void initTestCase()
    {
        // Qt's catalogues are looked for where the Qt install keeps its translations; without the
        // German one the whole test is skipped.
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFileInfo::exists(folder + "/qtbase_de.qm"))
            QSKIP("Qt's translations are not installed (qt6-translations-l10n)");
    }

    void followsTheDispatcher()
    {
        // The dispatcher starts in Portuguese, as the first catalogues loaded show.
        LanguageDispatcher dispatcher;
        {
            // Scoped so the object is destroyed before the last check outside the block.
            QtTranslations translations(&dispatcher);
            // Portuguese: the European words where the older catalogue has them, the rest from the newer one.
            QCOMPARE(translations.loaded(), QStringList({"qtbase_pt_BR", "qt_pt_PT"}));
            QCOMPARE(fileDialog("File &name:"), "&Nome do Ficheiro:");
            QCOMPARE(fileDialog("Look in:"), "Procurar em:");

            dispatcher.setActiveLanguage(LanguageDispatcher::German);
            QCOMPARE(translations.loaded(), QStringList({"qtbase_de"}));
            QCOMPARE(fileDialog("Look in:"), "Suchen in:");
            QCOMPARE(fileDialog("File &name:"), "Datei&name:");

            // English needs no catalogue: the source texts come through unchanged.
            dispatcher.setActiveLanguage(LanguageDispatcher::English);
            QCOMPARE(fileDialog("Look in:"), "Look in:");
            // Each of these languages loads exactly one catalogue, and its file dialog text
            // differs from the English one; the loaded names are shown on failure.
            for (int language : {LanguageDispatcher::Spanish, LanguageDispatcher::French, LanguageDispatcher::Italian}) {
                dispatcher.setActiveLanguage(language);
                QCOMPARE(translations.loaded().size(), 1);
                QVERIFY2(fileDialog("Look in:") != "Look in:", qPrintable(translations.loaded().join(' ')));
            }
        }
        QCOMPARE(fileDialog("Look in:"), "Look in:"); // gone with the object
    }
};

QTEST_GUILESS_MAIN(QtTranslationsTest)
#include "tst_qttranslations.moc"
