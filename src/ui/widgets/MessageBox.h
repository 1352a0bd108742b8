#pragma once

#include "ui/texts/Translator.h"
#include "ui/widgets/MessagePrompter.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QWidget;

// The window's message box: a caption, a text, an icon by dialog type, some of the buttons Yes,
// No, OK and Cancel titled in the active language, a default button and a sound.
//
// Its objectName is "LMDmsg", so the window's translator gives it the row "LMDmsg.ButtonTitles"
// (Yes, No, OK, Cancel, in that order). Requests go to a MessagePrompter: a modal dialog over
// the owner unless a test sets a scripted one.
class MessageBox : public QObject, public TranslationTarget
{
    Q_OBJECT

public:
    explicit MessageBox(QWidget *owner = nullptr);
    ~MessageBox() override;

    // Shows the box and returns the button pressed (None when it was closed without one).
    // defaultButton is the position of the default button among the offered buttons, counted
    // from 0 in the order Yes, No, OK, Cancel; soundIndex picks one of the three message sounds.
    MessageButton Execute(const QString &caption, const QString &text, DialogType dialogType, MessageButtons buttons,
                          int defaultButton, int soundIndex);

    // The request Execute puts before the prompter.
    MessageRequest request(const QString &caption, const QString &text, DialogType dialogType,
                           MessageButtons buttons, int defaultButton, int soundIndex) const;

    // Titles of Yes, No, OK and Cancel; an empty title leaves the toolkit's own.
    QStringList buttonTitles() const { return m_titles; }
    void setButtonTitles(const QStringList &titles);
    QString buttonTitle(MessageButton button) const;

    // Where requests go; not owned. nullptr restores the modal dialog.
    void setPrompter(MessagePrompter *prompter);

    // "ButtonTitles": the four titles. A shorter list leaves the titles it does not reach.
    bool applyTranslation(const QString &property, const QVariant &value) override;

private:
    std::unique_ptr<MessagePrompter> m_dialog;
    MessagePrompter *m_prompter = nullptr;
    QStringList m_titles;
};
