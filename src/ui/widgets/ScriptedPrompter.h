#pragma once

#include "ui/widgets/MessagePrompter.h"

#include <QList>
#include <QQueue>

// Answers message boxes from a script, for tests of the commands that ask: give it to
// MessageBox::setPrompter, queue the answers a person would give, and read back every request.
class ScriptedPrompter : public MessagePrompter
{
public:
    // Queues the answer to the next unanswered request.
    void answer(MessageButton button) { m_answers.enqueue(button); }
    int pendingAnswers() const { return int(m_answers.size()); }

    // Records the request and returns the next queued answer; with none queued it presses the
    // default button, as Enter would. An answer the request does not offer cannot be given by a
    // person: it is reported as a warning and answered with None.
    MessageButton prompt(const MessageRequest &request) override;

    QList<MessageRequest> requests;

private:
    QQueue<MessageButton> m_answers;
};
