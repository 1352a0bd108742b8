#include "ui/TerminationResponse.h"

#include "platform/TerminationRequests.h"
#include "ui/MessageBoxNotifier.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

TerminationResponse::TerminationResponse(TerminationRequests &requests, MessageBoxNotifier &notifier, QObject *parent)
    : QObject(parent)
    , m_notifier(notifier)
{
    connect(&requests, &TerminationRequests::requested, this, &TerminationResponse::respond);
}

bool TerminationResponse::requested()
{
    if (!TerminationRequests::wasRequested())
        return false;
    m_notifier.setShowsBoxes(false);
    return true;
}

void TerminationResponse::respond()
{
    m_notifier.setShowsBoxes(false);
    // Rejected, a question gets no answer: a command asking for confirmation does nothing, and
    // a file dialog chooses no file.
    QList<QPointer<QDialog>> open;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            open << dialog;
    }
    for (const QPointer<QDialog> &dialog : std::as_const(open)) {
        if (dialog)
            dialog->reject();
    }
    // Leaves the main loop and every dialog's loop inside it; a dialog opened after this returns
    // at once.
    QCoreApplication::exit(0);
}
