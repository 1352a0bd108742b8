#pragma once

#include <QObject>

class DataModule;
class FileChooser;
class MessageBox;
class StringHolder;

// File ▸ Export…: every series written to a CSV or JSON file of the user's choice, with the
// pictures and synopses beside it when the user wants them. A changed series is saved first
// (through the series' re-read), so the file holds what the window shows. Errors are thrown as
// UserError for the window's general error report.
class TransferCommands : public QObject
{
    Q_OBJECT

public:
    // texts: the catalogue tools' texts ("CatalogueTexts.Strings").
    TransferCommands(DataModule &data, StringHolder &texts, MessageBox &messageBox, FileChooser &chooser,
                     QObject *parent = nullptr);

    void setFileChooser(FileChooser &chooser) { m_chooser = &chooser; }
    void ActionExportExecute();

    // Entries of the texts.
    enum Text { FilteredCount, ExportTitle, ExportFilter, ExportFilesQuestion, ExportDone };

private:
    DataModule &m_data;
    StringHolder &m_texts;
    MessageBox &m_messageBox;
    FileChooser *m_chooser;
};
