#pragma once

#include <QDialog>

class LanguageDispatcher;
class LinkLabel;
class MessageBox;
class StringHolder;
class Translator;
class QFrame;
class QLabel;
class QTextEdit;

// The About window: the program icon, the product name, the version line, the copyright notice,
// the web-site link, the description and the terms-of-use notes, in the active language.
//
// It lives only while it is shown: ActionAbout creates a new one at each use, shows it modally
// centred over the main window and destroys it when it closes. A click on the panel's free
// surface, the icon, the separator, the description or the notes closes it; the product name,
// the version and the copyright notice ignore clicks; the link opens the browser and leaves the
// window open. Without a browser the link puts its address on the clipboard and says so, with
// the address, in a message box.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    AboutWindow(LanguageDispatcher &dispatcher, QWidget *parent = nullptr);
    ~AboutWindow() override;

    // Creates the window over `owner`, shows it modally and destroys it when it closes.
    static void showModal(LanguageDispatcher &dispatcher, QWidget *owner);

    // The show steps: the description and the notes of the active language, the icon, the
    // separator and the version line.
    void FormShow();
    // The one click action of the five surfaces that close the window.
    void ClickClose();

    // The embedded RTF texts of language 1..6 (":/quindrelo/about/TEXT_ENGLISH.rtf");
    // empty outside 1..6.
    static QString descriptionResource(int language);
    static QString notesResource(int language);

    Translator *translator() const { return siLang; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadRichText(QTextEdit *box, const QString &resource);
    void tellLinkNotOpened(const QString &address);

    LanguageDispatcher &m_dispatcher;

    QFrame *Panel;
    QLabel *ProgramIcon, *ProductName, *Version, *Copyright;
    LinkLabel *LMDslWebSite;
    QTextEdit *reInfo;
    QLabel *imgSeparator;
    QTextEdit *reNote;
    StringHolder *JvStrHolder;
    MessageBox *LMDmsg;
    Translator *siLang;
};
