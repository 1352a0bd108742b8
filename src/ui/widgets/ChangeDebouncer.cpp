/*
 * Each change restarts a single-shot timer while the window is visible, so `read` runs once after
 * the last change's pause.
 */
#include "ui/widgets/ChangeDebouncer.h"

#include <QWidget>

ChangeDebouncer::ChangeDebouncer(QWidget *window, std::function<void()> read)
    : QObject(window)
    , m_window(window)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(PauseMs);
    connect(&m_pause, &QTimer::timeout, this, std::move(read));
}

void ChangeDebouncer::changed()
{
    if (m_window->isVisible())
        m_pause.start();
}
