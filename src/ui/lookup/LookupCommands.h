#pragma once

#include "data/SeriesLinks.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class DataModule;
class LookupDialog;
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
    LookupCommands(DataModule &data, QWidget *window, QObject *parent = nullptr);
    ~LookupCommands() override;

    void ActionLookupExecute();
    bool canLookUp() const;

    // Makes the show database's client; TVmaze at the build's address by default.
    std::function<std::unique_ptr<lookup::ShowSource>()> makeSource;
    // Shows the dialog and returns its result; exec() by default. Tests drive the dialog here.
    std::function<int(LookupDialog &)> runDialog;

private:
    void storePendingLink(int row);

    DataModule &m_data;
    QWidget *m_window;
    std::optional<SeriesLinks::Link> m_pendingLink;
};
