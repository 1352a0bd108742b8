#pragma once

#include "data/SeriesLinks.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DataModule;
class LookupDialog;
class ShowDatabaseKeyDialog;
class QWidget;

namespace lookup {
class ShowSource;
}

// The window's lookup command (Edit menu and tool bar): opens the lookup dialog on the current
// series (or on the new one being typed, or on a new one when the catalogue is empty) and puts
// the values the user ticked into the row as an edit: the row enters editing and Save or Cancel
// decide, as for typed values. The link to the show is stored when that edit is saved, and
// forgotten when it is cancelled.
class LookupCommands : public QObject
{
    Q_OBJECT

public:
    // settingsPath: the settings file that holds the user's TMDB key, if any.
    LookupCommands(DataModule &data, QWidget *window, const QString &settingsPath, QObject *parent = nullptr);
    ~LookupCommands() override;

    void ActionLookupExecute();
    bool canLookUp() const;

    // Edit > show database key...: asks for the user's TMDB key and stores it in the settings.
    void ActionShowDatabaseKeyExecute();

    // Makes the show databases' clients: TVmaze at the build's address, and TMDB after it when the
    // settings hold a key.
    std::function<std::vector<std::unique_ptr<lookup::ShowSource>>()> makeSources;
    // Shows the dialog and returns its result; exec() by default. Tests drive the dialog here.
    std::function<int(LookupDialog &)> runDialog;
    // The same for the key's dialog.
    std::function<int(ShowDatabaseKeyDialog &)> runKeyDialog;

private:
    void storePendingLink(int row);

    DataModule &m_data;
    QWidget *m_window;
    QString m_settingsPath;
    std::optional<SeriesLinks::Link> m_pendingLink;
};
