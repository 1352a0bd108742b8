#pragma once

#include <QDialog>
#include <QHash>

#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace update {
class UpdateSession;
struct DownloadOutcome;
}

// The update wizard: welcome, the new version with what's new and the licence, the components,
// the download with the current file's and the total progress, and the end with Restart. Its
// texts are one of the six language sets (28 texts by name: "Welcome", "StartButton", ...).
//
// Restart hands over to the program: restartRequested() is emitted once the files are staged
// and checked; the program then starts the updater and ends.
//
// Its button handlers stop every exception (ErrorBoundary): a failed download ends on the
// message page with the reason; any other failure leaves the wizard where it was and is handed
// to errorOccurred() for the program to show.
class WebUpdateWizard : public QDialog
{
    Q_OBJECT

public:
    enum Page { WelcomePage, NewVersionPage, ComponentsPage, DownloadPage, CompletedPage, MessagePage };

    WebUpdateWizard(update::UpdateSession &session, QHash<QString, QString> texts, const QString &languageId,
                    QWidget *parent = nullptr);

    // Opens on the welcome page (the command) or straight on the result of a check already made
    // (the run at start).
    void startFromWelcome();
    void startFromLastCheck();

    // The 28 texts of every language set, by name.
    static const QStringList &textNames();

    Page page() const;
    QString text(const QString &name) const { return m_texts.value(name); }

    // Buttons by role, for the tests: the one the current page offers.
    QPushButton *nextButton() const { return m_next; }
    QPushButton *cancelButton() const { return m_cancel; }
    QRadioButton *acceptLicense() const { return m_accept; }
    QString messageText() const;

    ~WebUpdateWizard() override;

    // Gives the answers a person would, in order, without showing the wizard: "accept" (the
    // licence), "next" (the page's Next, Get update or Restart button), "cancel". Each waits
    // until the check or download before it has ended. The wizard is then closed as by Cancel
    // unless an answer ended it; an answer that cannot be given (unknown, or its button is
    // disabled) closes it too.
    void answer(const QStringList &answers);

    // Neither a check nor a download runs, and the wizard is open.
    bool isIdle() const;

    // Closing the wizard in any way (Cancel, Esc, the window's close button) first ends a
    // check or download that runs.
    void done(int result) override;

    // Shows a text in a window of its own (WhatsNewPopup, LicensePopup); tests replace it.
    std::function<void(const QString &caption, const QString &text)> openInViewer;

signals:
    void restartRequested();
    // A button's handler failed with this text (empty: an error without one).
    void errorOccurred(const QString &text);

private:
    void runHandler(const std::function<void()> &handler);
    void showPage(Page page);
    void showMessage(const QString &text);
    void next();
    void checkNow();
    void showCheckResult();
    void download();
    void showProgress(const QString &name, qint64 received, qint64 size, qint64 totalReceived, qint64 total);
    void downloadFinished(const update::DownloadOutcome &outcome);
    void giveAnswers();
    void stopWork();
    void updateButtons();
    QString localisedText(const QMap<QString, QString> &byCode) const;
    void viewInTextWindow(const QString &caption, const QString &text);

    update::UpdateSession &m_session;
    QHash<QString, QString> m_texts;
    QString m_languageId;
    bool m_checking = false;
    bool m_downloading = false;
    bool m_ended = false;
    bool m_answering = false;
    QStringList m_answers;

    QStackedWidget *m_pages;
    QLabel *m_welcome, *m_versionTitle, *m_currentVersion, *m_newVersion, *m_componentsTitle, *m_downloadTitle,
        *m_currentFile, *m_currentLabel, *m_totalLabel, *m_completed, *m_restartInfo, *m_message;
    QLabel *m_whatsNewTitle, *m_licenseTitle;
    QPlainTextEdit *m_whatsNew, *m_license;
    QPushButton *m_whatsNewPopup, *m_licensePopup;
    QRadioButton *m_accept, *m_notAccept;
    QListWidget *m_components;
    QProgressBar *m_currentProgress, *m_totalProgress;
    QPushButton *m_next, *m_cancel;
};
