#pragma once

#include <QMainWindow>

class QLabel;
class TDataMod;
class UserNotifier;

// The program's one working window.
class TdlgMainMenu : public QMainWindow
{
    Q_OBJECT

public:
    TdlgMainMenu(TDataMod &dataModule, const QString &programFolder, UserNotifier &notifier, QWidget *parent = nullptr);
    ~TdlgMainMenu() override;

    // Ends the run: closes both databases, seals the work files back into the program folder and
    // removes the work folder. Runs once, when the window is destroyed.
    void FormDestroy();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void showRecordCount();

    TDataMod &m_data;
    QString m_programFolder;
    UserNotifier &m_notifier;
    QLabel *lblCount;
    bool m_shown = false;
    bool m_destroyed = false;
};
