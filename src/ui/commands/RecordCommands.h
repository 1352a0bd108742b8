#pragma once

#include <QObject>

class Dataset;
class MessageBox;
class StringHolder;

// New, Save, Cancel and Delete on the series dataset, with the rules that offer them.
// Errors are thrown as UserError for the window's general error report.
class RecordCommands : public QObject
{
    Q_OBJECT

public:
    RecordCommands(Dataset &series, StringHolder &messages, MessageBox &messageBox, QObject *parent = nullptr);

    void ActionNewExecute();
    // Posts the row, reads the rows again with the saved row current, and reports the count.
    void ActionSaveExecute();
    void ActionCancelExecute();
    // Asks first; only Yes deletes.
    void ActionDeleteExecute();

    // The offering rules. New has no bound on the number of rows: an empty catalogue must
    // offer it. It follows Save as Save's rule last set it. Delete is offered whenever there is
    // a current series, the only one of a catalogue included.
    bool ActionSaveUpdate() const;
    bool ActionCancelUpdate() const { return ActionSaveUpdate(); }
    bool ActionNewUpdate(bool saveEnabled) const { return !saveEnabled; }
    bool ActionDeleteUpdate() const;

    // Message 6 with the series name put in.
    QString deleteQuestion(const QString &seriesName) const;

signals:
    // The count label shows this number of rows.
    void recordCountChanged(int count);
    // A new, empty series waits for its name.
    void newSeriesStarted();

private:
    Dataset &m_series;
    StringHolder &m_messages;
    MessageBox &m_messageBox;
};
