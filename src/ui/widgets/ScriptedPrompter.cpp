/*
 * Each request is recorded before it is answered, so requests also lists those answered by default
 * or refused. A refused scripted answer is still taken off the queue.
 */
#include "ui/widgets/ScriptedPrompter.h"

#include <QDebug>

MessageButton ScriptedPrompter::prompt(const MessageRequest &request)
{
    requests.append(request);
    if (m_answers.isEmpty())
        return request.defaultButton();
    const MessageButton answer = m_answers.dequeue();
    if (!request.buttons.contains(answer)) {
        qWarning("ScriptedPrompter: the scripted answer %d is not among the buttons of \"%s\"", int(answer),
                 qPrintable(request.caption));
        return MessageButton::None;
    }
    return answer;
}
