// A tool, not a test: renders the program's open-file dialog in each interface language, over a
// folder of a few pictures, to PNG files for looking at its texts and columns.
//   quindrelo_filedialog_sheet [output-folder]   (default /tmp/quindrelo-filedialog)
// Writes file-dialog-<language>.png (pt, de, en, es, fr, it), the dialog in its detail view.
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/QtTranslations.h"
#include "lang/StringHolder.h"
#include "ui/widgets/DialogFileChooser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/quindrelo-filedialog");
    QDir().mkpath(output);

    QTemporaryDir pictures;
    const QStringList names = {QStringLiteral("Crónicas do Norte.bmp"), QStringLiteral("Farol.bmp"),
                               QStringLiteral("Lost - temporada 1 - cartaz grande.bmp")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        QImage image(int(60 + 90 * i), int(60 + 90 * i), QImage::Format_RGB888);
        image.fill(Qt::darkCyan);
        image.save(pictures.filePath(names[i]), "BMP");
    }

    LanguageDispatcher dispatcher;
    QtTranslations translations(&dispatcher);
    StringHolder messages(LanguageTables::mainWindow(), QStringLiteral("JvStrHolder.Strings"), &dispatcher);
    const char *codes[] = {"pt", "de", "en", "es", "fr", "it"};
    for (int language = 1; language <= LanguageDispatcher::LanguageCount; ++language) {
        dispatcher.setActiveLanguage(language);
        const auto dialog = DialogFileChooser::build(messages.at(MessageIndex::OpenImageTitle),
                                                     messages.at(MessageIndex::ImageFilter), pictures.path());
        dialog->setViewMode(QFileDialog::Detail);
        dialog->show();
        QTest::qWait(600); // the folder is read in the background
        dialog->grab().save(QDir(output).filePath(QStringLiteral("file-dialog-%1.png").arg(QLatin1String(codes[language - 1]))));
        dialog->hide();
    }
    return 0;
}
