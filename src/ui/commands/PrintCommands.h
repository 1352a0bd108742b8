#pragma once

#include "report/CatalogueReport.h"

#include <QObject>

#include <functional>

class DataModule;
class FileChooser;
class MessageBox;
class QPrinter;
class QWidget;
class StringHolder;

// File ▸ Print…, File ▸ Export as PDF… and File ▸ Export as HTML…: the printable catalogue of the
// series the grid shows, in its order and in the active language. A changed series is saved first
// (through the series' re-read), so that the pages show what the window shows. Printing shows
// Qt's print preview first; the exports ask for the file, refuse one in the program folder and
// ask before replacing one. Errors are thrown as UserError for the window's general error report.
class PrintCommands : public QObject
{
    Q_OBJECT

public:
    // Shows the preview of the pages `paint` draws onto the printer; true when they went to print.
    using Preview = std::function<bool(QPrinter &printer, const std::function<void(QPrinter *)> &paint)>;

    // texts: the commands' texts ("PrintTexts.Strings"). owner: the window the dialogs belong to.
    PrintCommands(DataModule &data, StringHolder &texts, MessageBox &messageBox, FileChooser &chooser, QWidget *owner);

    void setFileChooser(FileChooser &chooser) { m_chooser = &chooser; }
    // Where the print command shows its pages; tests print without a person. Empty restores
    // QPrintPreviewDialog.
    void setPreview(Preview preview);

    void ActionPrintExecute();
    void ActionExportPdfExecute();
    void ActionExportHtmlExecute();

    // Entries of the texts.
    enum Text { PdfTitle, PdfFilter, HtmlTitle, HtmlFilter, Written, ReplaceQuestion };

private:
    CatalogueReport::Catalogue catalogue() const;
    CatalogueReport::Options options() const;
    void saveEditedSeries();
    using Writer = int (*)(const CatalogueReport::Catalogue &, const QString &, const CatalogueReport::Options &);
    void exportTo(Text title, Text filter, const QString &suffix, Writer writer);

    DataModule &m_data;
    StringHolder &m_texts;
    MessageBox &m_messageBox;
    FileChooser *m_chooser;
    QWidget *m_owner;
    Preview m_preview;
};
