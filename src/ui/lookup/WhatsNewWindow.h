#pragma once

#include "lookup/WhatsNew.h"

#include <QPointer>
#include <QWidget>

class ChangeDebouncer;
class DataModule;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class StringHolder;

// What aired since the series were catalogued (View ▸ What's new…): checks every series linked to
// a TVmaze show in the background, with a progress bar and Cancel, while the main window stays
// usable. The result lists the series with news first; the user ticks the ones to bring up to
// date and confirms, and only those get the aired seasons and episodes, through the catalogue
// service in one change. Each check's figures are kept with the links as soon as it ends, so the
// next check asks only for the shows that changed. The series not yet linked are listed apart,
// each one a lookup away.
class WhatsNewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit WhatsNewWindow(DataModule &data, QWidget *parent = nullptr);
    ~WhatsNewWindow() override;

    // Where the check asks: this build's show database unless a test points it elsewhere.
    lookup::LookupSettings settings;

    // btnCheck: starts a check of the linked series (nothing while one runs).
    void startCheck();
    // btnCancel: ends the check under way; nothing is stored.
    void cancelCheck();
    // btnUpdate: the ticked series get their aired seasons and episodes.
    void updateTicked();
    // btnLookUp: the lookup of the chosen series not yet linked.
    void lookUpChosen();

    bool isChecking() const { return m_check != nullptr; }
    const lookup::WhatsNewResult &result() const { return m_result; }
    // What the window's status bar says, in the active language.
    QString statusText() const;

signals:
    // The user asks to look up the series pk (not linked yet).
    void lookUpRequested(qint64 pk);
    // A check ended: how many series have news, in the active language.
    void newsCounted(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Status { Idle, Checking, Waiting, Finished, Failed, NotStored, Cancelled, NothingLinked, Updated };

    void readNotLinked();
    void showNotLinked(const QList<std::pair<qint64, QString>> &notLinked);
    void showResult();
    void setStatus(Status status);
    void showStatus();
    void endCheck();
    QString newsText() const;
    QString statusName(const QString &status) const;
    QList<qint64> tickedSeries() const;
    void enableCommands();

    DataModule &m_data;
    StringHolder *m_texts;
    QPointer<lookup::WhatsNewCheck> m_check;
    lookup::WhatsNewResult m_result;
    // What the status bar says, kept as its parts so that a language switch words it again.
    Status m_status = Status::Idle;
    int m_done = 0;
    int m_total = 0;
    int m_waitSeconds = 0;
    int m_updated = 0;
    std::optional<ProgramText> m_failure;
    ChangeDebouncer *m_followLinks = nullptr;

    QLabel *lblIntro;
    QPushButton *btnCheck;
    QProgressBar *pbCheck;
    QPushButton *btnCancel;
    QTreeWidget *lvNews;
    QPushButton *btnUpdate;
    QGroupBox *grpNotLinked;
    QListWidget *lvNotLinked;
    QPushButton *btnLookUp;
    QStatusBar *sbWhatsNew;
    QPushButton *btnClose;
};
