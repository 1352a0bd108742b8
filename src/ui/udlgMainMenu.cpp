/*
 * Main window that shows the series record count in a centred label. On its first show that the
 * program itself sends, it opens the datasets through the data module; a UserError goes to the
 * notifier, and the count is shown either way. FormDestroy runs the shutdown steps, closing the
 * data module's connections among them.
 */
#include "udlgMainMenu.h"

#include "Dataset.h"
#include "UserNotifier.h"
#include "Shutdown.h"
#include "uDataMod.h"
#include "uSettings.h"

#include <QLabel>
#include <QShowEvent>

TdlgMainMenu::TdlgMainMenu(TDataMod &dataModule, const QString &programFolder, UserNotifier &notifier, QWidget *parent)
    : QMainWindow(parent)
    , m_data(dataModule)
    , m_programFolder(programFolder)
    , m_notifier(notifier)
    , lblCount(new QLabel(this))
{
    setObjectName(QStringLiteral("dlgMainMenu"));
    setWindowTitle(QStringLiteral("Quindrelo"));
    setFixedSize(1024, 768);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setAlignment(Qt::AlignCenter);
    setCentralWidget(lblCount);
}

TdlgMainMenu::~TdlgMainMenu()
{
    FormDestroy();
}

void TdlgMainMenu::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system. Only the first show the program sends
    // opens the datasets, so showing the window again never reopens them.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void TdlgMainMenu::FormShow()
{
    try {
        m_data.openDatasets();
    } catch (const UserError &error) {
        m_notifier.notify(UserNotifier::Icon::Error, windowTitle(), error.message());
    }
    showRecordCount();
}

void TdlgMainMenu::showRecordCount()
{
    lblCount->setText(QStringLiteral("Total = %1").arg(m_data.qrySeries->RecordCount()));
}

void TdlgMainMenu::FormDestroy()
{
    // FormDestroy is public and is also called from the destructor. The flag keeps the shutdown
    // from running twice.
    if (m_destroyed)
        return;
    m_destroyed = true;
    ShutdownSteps steps;
    steps.closeConnections = [this] { m_data.closeConnections(); };
    runShutdown(uSettings::ProgramPaths::forFolder(m_programFolder), steps, m_notifier);
}
