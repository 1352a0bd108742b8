#pragma once

#include <QTimer>

#include <functional>

class QWidget;

// Runs a window's reading of the catalogue once the changes it hears of pause, and only while the
// window is shown: the grid's rows are read anew at every letter typed into the quick filter, and
// a change of the catalogue reads them again too, but one reading after the last is enough.
class ChangeDebouncer : public QObject
{
    Q_OBJECT

public:
    // How long the changes must pause before `read` runs.
    static constexpr int PauseMs = 150;

    ChangeDebouncer(QWidget *window, std::function<void()> read);

    // A change: `read` runs once the changes pause, when the window is shown then.
    void changed();
    // The window read just now: what was pending is done.
    void cancel() { m_pause.stop(); }

private:
    QWidget *m_window;
    QTimer m_pause;
};
