#pragma once

#include "ui/widgets/FileChooser.h"

#include <QList>
#include <QQueue>

// Answers file requests from a script, for tests of the commands that read a file.
class ScriptedFileChooser : public FileChooser
{
public:
    struct Request
    {
        QString title;
        QString filter;
        Kind kind = Kind::Any;
    };

    // Queues the path given to the next request; an empty path is a cancelled dialog.
    void answer(const QString &path) { m_answers.enqueue(path); }
    int pendingAnswers() const { return int(m_answers.size()); }

    // Records the request and returns the next queued path; with none queued, the user cancels.
    QString openFile(const QString &title, const QString &filter, Kind kind = Kind::Any) override
    {
        requests.append({title, filter, kind});
        return m_answers.isEmpty() ? QString() : m_answers.dequeue();
    }
    QString saveFile(const QString &title, const QString &filter) override { return openFile(title, filter); }

    QList<Request> requests;

private:
    QQueue<QString> m_answers;
};
