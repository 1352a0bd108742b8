#pragma once

#include <QObject>
#include <QStringList>

class CheckedComboBox;
class DatasetMemo;
class DesktopAlert;
class FieldLink;
class HelpButton;
class Dataset;
class StringHolder;
class QWidget;

// The genres of the current series: the drop-down check list `JvccbGeneros` in which the user
// ticks them, the read-only box `DBMemo1` that shows what is stored, and the help button
// `LMDsbGenero` with its notice. The widgets are children of the panel given; the window places
// them.
//
// Every tick, untick and menu command of the list stores the list text in the field `genero`
// of the bound dataset at once: the row goes into the editing state (a row being edited or
// inserted stays so), gets the text and is posted, with any other unsaved change of the row.
//
// The ticks follow the current series: showing a series (moving, re-reading, posting,
// cancelling, starting a new one) ticks the names that its stored text holds and takes that text
// as the list text, so that the next tick continues the series' own genres in their stored order.
// Nothing but a change of the ticks stores anything: a click into the list does not, and neither
// does a refill.
class GenreSelection : public QObject
{
    Q_OBJECT

public:
    static constexpr int HelpWidth = 300;
    static constexpr int HelpHeight = 100;
    static constexpr int HelpTime = 6000; // milliseconds

    // `messages` gives the notice's texts and `alert` is the window's notice; both must outlive
    // this object.
    GenreSelection(QWidget *panel, StringHolder *messages, DesktopAlert *alert);

    CheckedComboBox *list() const { return m_list; }            // JvccbGeneros
    DatasetMemo *storedGenres() const { return m_stored; }      // DBMemo1, 266 x 35
    HelpButton *helpButton() const { return m_help; }           // LMDsbGenero, 23 x 22

    // The series dataset whose `genero` the widgets show and the ticks store (nullptr lets go).
    void bind(Dataset *series);

    // Replaces the items by `names` (the twenty genre names of the active language): removes
    // every item, the last first, then adds the names in the order given; the list keeps them
    // sorted. Stores nothing; the ticks and text then follow the current series again.
    void refill(const QStringList &names);

    // The genre help: a notice of 300 x 100 pixels for six seconds with the header and text of
    // messages 25 and 26 in the active language. Returns at once.
    void showHelp();

signals:
    // Storing the genres failed; `message` is the dataset's error text. The row stays in the
    // editing state.
    void errorOccurred(const QString &message);

private:
    void store();
    void follow();

    StringHolder *m_messages;
    DesktopAlert *m_alert;
    CheckedComboBox *m_list;
    DatasetMemo *m_stored;
    HelpButton *m_help;
    FieldLink *m_genres;
    bool m_storing = false;
};
