#pragma once

#include <QObject>

class DataModule;
namespace CatalogueImport {
struct Refusal;
}
class FileChooser;
class MessageBox;
class StringHolder;

// File ▸ Export…: every series written to a CSV or JSON file of the user's choice, with the
// pictures and synopses beside it when the user wants them. File ▸ Import…: the series of such a
// file added to the catalogue, all or nothing unless the user chooses to leave the refused rows
// out. Both save a changed series first (through the series' re-read), so the file holds what the
// window shows and an import never drops an edit. Errors are thrown as UserError for the window's
// general error report.
class TransferCommands : public QObject
{
    Q_OBJECT

public:
    // texts: the catalogue tools' texts ("CatalogueTexts.Strings").
    TransferCommands(DataModule &data, StringHolder &texts, MessageBox &messageBox, FileChooser &chooser,
                     QObject *parent = nullptr);

    void setFileChooser(FileChooser &chooser) { m_chooser = &chooser; }
    void ActionExportExecute();
    void ActionImportExecute();

    // Entries of the texts.
    enum Text {
        FilteredCount, ExportTitle, ExportFilter, ExportFilesQuestion, ExportDone,
        ImportTitle, ImportExistingQuestion, ImportSkipQuestion, ImportNothing, ImportMore, ImportDone,
        ImportFileProblem, ExportReplaceQuestion,
    };

private:
    // Files for a message: the first five, then how many more.
    QString fileList(const QStringList &files) const;
    // The refused rows for a message: the first ten, then how many more.
    QString refusedList(const QList<CatalogueImport::Refusal> &refused) const;
    bool confirm(const QString &title, const QString &question) const;

    DataModule &m_data;
    StringHolder &m_texts;
    MessageBox &m_messageBox;
    FileChooser *m_chooser;
};
