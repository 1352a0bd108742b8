#pragma once

#include <QObject>
#include <QString>

class CatalogueService;
class Dataset;
class DatabaseConnection;
class LanguageDispatcher;
class StringHolder;
class UserNotifier;

// Everything through which the program reaches its catalogue: a connection to each database
// file in the work folder, the four datasets over their tables, and the language dispatcher
// that every window follows.
class DataModule : public QObject
{
    Q_OBJECT

public:
    DataModule(const QString &programFolder, UserNotifier &notifier, QObject *parent = nullptr);
    ~DataModule() override;

    DatabaseConnection *FDConnectionFG;
    DatabaseConnection *FDConnectionSeries;
    Dataset *tblGeneros;
    Dataset *tblFormatos;
    Dataset *qrySeries;
    Dataset *qry;
    LanguageDispatcher *siLangDispatcher;
    // The data module's own texts (a caption and a text about the connection to the data), in
    // the dispatcher's language.
    StringHolder *LMDStrList;
    // Every change to the catalogue as a whole (import, export, genre rewrite) goes through it.
    CatalogueService *catalogue;

    const QString &programFolder() const { return m_programFolder; }

    // Connects both databases that exist in the work folder; a missing file is reported and
    // skipped, a file that cannot be opened is reported and ends the set-up.
    void DataModuleCreate();

    // What a connected catalogue lacks of the tables and columns the program needs, as a text for
    // the user in the language he reads, the saved one at start (empty when nothing is missing).
    // Asked once at start: a catalogue that lacks a column cannot be worked on, and every command
    // would fail on it.
    QString schemaProblem() const;

    // Opens the four datasets in the order the main window needs them.
    void openDatasets();

    // Closes both connections, each file complete and ready to be sealed.
    void closeConnections();

private:
    QString m_programFolder;
    UserNotifier &m_notifier;
};
