#pragma once

#include "TestSupport.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class Dataset;
class DesktopAlert;
class StringHolder;
class DataModule;
class Translator;
class QWidget;

// A real catalogue opened as the program opens it, and a stand-in for the main window around the
// editors: a program folder with sealed demo files, unsealed by the start-up steps, the data
// module with its four datasets open and the series in key order, and a 1024 x 768 window
// "TdlgMainMenu" with a detail panel, the message table and the desktop notice. Create the pieces
// on panel(), then call translate() as the window does last, then showWindow().
class EditorsFixture
{
public:
    // `series` demo series, whose genres and levels the tests then set as they need.
    explicit EditorsFixture(int series = 3);
    ~EditorsFixture();

    DataModule &data() { return *m_data; }
    Dataset *series() const;
    QWidget *window() const { return m_window.get(); }
    QWidget *panel() const { return m_panel; }
    StringHolder *messages() const { return m_messages; }
    DesktopAlert *alert() const { return m_alert; }

    // The window's translator over main_window.tsv, following the data module's dispatcher.
    Translator *translate();
    // The rows of the last translation that name `components` and found no taker.
    QStringList unappliedRowsOf(const QStringList &components) const;
    void setLanguage(int language);
    // Shows the window and waits until it is on screen.
    void showWindow();

    // Writes a column of the series with key `pk` straight into the file and reads the dataset
    // again, as another program would.
    void store(int pk, const QString &column, const QVariant &value);
    // A column of the series with key `pk`, straight from the file.
    QVariant stored(int pk, const QString &column) const;
    // The keys of the stored series, ascending.
    QList<int> keys() const;

private:
    TemporaryProgramFolder m_folder;
    RecordingNotifier m_notices;
    std::unique_ptr<DataModule> m_data;
    std::unique_ptr<QWidget> m_window;
    QWidget *m_panel = nullptr;
    StringHolder *m_messages = nullptr;
    DesktopAlert *m_alert = nullptr;
    Translator *m_translator = nullptr;
};

// One row per interface language, "Portuguese" .. "Italian", with the column int "language".
void addLanguageRows();

// The twenty genre names of a language, entries 27 to 46 of the message table, in entry order.
QStringList genreNames(const StringHolder &messages, int language);
