/*
 * Runs New, Save, Cancel and Delete directly on the series dataset and emits signals, so the
 * window can update its count label and focus the name of a new series.
 */
#include "ui/commands/RecordCommands.h"

#include "data/Dataset.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/widgets/MessageBox.h"

RecordCommands::RecordCommands(Dataset &series, StringHolder &messages, MessageBox &messageBox, QObject *parent)
    : QObject(parent)
    , m_series(series)
    , m_messages(messages)
    , m_messageBox(messageBox)
{
}

void RecordCommands::ActionNewExecute()
{
    m_series.Append();
    emit newSeriesStarted();
}

void RecordCommands::ActionSaveExecute()
{
    m_series.Post();
    // Refresh follows Post, so the count emitted next reflects the rows as stored.
    m_series.Refresh();
    emit recordCountChanged(m_series.RecordCount());
}

void RecordCommands::ActionCancelExecute()
{
    m_series.Cancel();
}

void RecordCommands::ActionDeleteExecute()
{
    // The name is read before the question, while the row to delete is still current.
    const QString name = m_series.FieldByName(QStringLiteral("nome_serie")).AsString();
    const MessageButton answer =
        m_messageBox.Execute(m_messages.at(MessageIndex::Attention), deleteQuestion(name), DialogType::Confirmation,
                             MessageButton::Yes | MessageButton::No, 1, 0);
    if (answer != MessageButton::Yes)
        return;
    m_series.Delete();
    emit recordCountChanged(m_series.RecordCount());
}

bool RecordCommands::ActionSaveUpdate() const
{
    return m_series.isEditing();
}

bool RecordCommands::ActionDeleteUpdate() const
{
    return m_series.Active() && m_series.RecNo() >= 0;
}

QString RecordCommands::deleteQuestion(const QString &seriesName) const
{
    QString question = m_messages.at(MessageIndex::DeleteSeries);
    // Every "%s" in the message is replaced. A message without one is returned unchanged.
    return question.replace(QStringLiteral("%s"), seriesName);
}
