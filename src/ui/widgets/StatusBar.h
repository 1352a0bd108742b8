#pragma once

#include "ui/texts/Translator.h"
#include "ui/widgets/KeyLocks.h"

#include <QColor>
#include <QPointer>
#include <QStatusBar>
#include <QStringList>

#include <array>
#include <memory>

class QTimer;
class StringHolder;

// The main window's status bar: seven panels, from the left
//   0  the application's hint (the long part of the hint under the pointer or of the
//      highlighted menu entry)
//   1  the change emblem: red while the current series has unsaved changes, grey otherwise
//   2  the change text, messages 0 and 1 of the message table, red on light grey while unsaved
//   3  the maker's copyright notice ("Panels[3].Text" of the translation table)
//   4  "NUM", red on light grey while Num Lock is on
//   5  "CAPS", red on light grey while Caps Lock is on
//   6  blank
// and the size-grip picture in the right corner, which resizes a window whose size may change (the
// pointer shows it over the grip). A one-second timer (child "TimerStatus")
// repaints the bar, so the emblem and the lock keys are never more than a second late.
//
// As the window's status bar (QMainWindow::setStatusBar) it receives every status tip the window
// routes to showMessage(): the status tips of widgets under the pointer and of hovered actions.
// Its objectName is "JvStatusBar", so the translator sets its font and panel texts.
class StatusBar : public QStatusBar, public TranslationTarget
{
    Q_OBJECT

public:
    enum Panel {
        HintPanel = 0,
        EmblemPanel = 1,
        ChangePanel = 2,
        CopyrightPanel = 3,
        NumLockPanel = 4,
        CapsLockPanel = 5,
        BlankPanel = 6,
    };
    static constexpr int PanelCount = 7;
    static constexpr int BarHeight = 22;
    // Light grey behind the drawn texts, and the red of a highlighted text.
    static constexpr QRgb PanelColor = 0xFFE8E8E8;
    static constexpr QRgb HighlightColor = 0xFFFF0000;
    static constexpr QRgb ChangeTextColor = 0xFF000000;

    explicit StatusBar(QWidget *parent = nullptr);
    ~StatusBar() override;

    int panelWidth(int panel) const;
    // The panel's drawing area within the bar (inside its sunken frame); empty outside 0..6.
    QRect panelRect(int panel) const;

    // The text a panel shows: the hint, the change text, the notice, "NUM", "CAPS"; empty for
    // the emblem and the blank panel.
    QString panelText(int panel) const;
    // Sets the text of panel 0, 3, 4 or 5 and repaints it. The others show what they draw and
    // take no text: false.
    bool setPanelText(int panel, const QString &text);

    // Whether the current series has unsaved changes (the window calls this whenever qrySeries
    // changes state: true while editing or inserting). Repaints panels 1 and 2.
    void setChangeState(bool unsaved);
    bool changeState() const { return m_unsaved; }

    // The message table whose entries 0 and 1 are the change texts; followed as the language
    // changes. Not owned.
    void setMessages(const StringHolder *messages);

    // Makes `hint` the bar's message, as a status tip does: panel 0 shows its long part ("short|long",
    // or the whole hint without "|").
    void setHint(const QString &hint) { showMessage(hint); }

    // After a language switch from `from` to `to`: the hint panel's text is worded again, found
    // among the hints of `tables` (Hint rows and the "...Hints" lists) by its text in `from`, so
    // that it no longer waits for the pointer to move. A text that no hint gives stays.
    void rewordHint(const QList<const TranslationTable *> &tables, int from, int to);

    // Whether NUM and CAPS follow the keyboard (an X11 display); otherwise they show off.
    bool readsKeyLocks() const;
    KeyLocks keyLocks() const;

    // "Panels[i].Text" sets panel i's text (see setPanelText; a panel that takes no text is left
    // to the translator, which reports the row); "Font.Name" is the translator's standard handling.
    bool applyTranslation(const QString &property, const QVariant &value) override;

    QSize sizeHint() const override;

    // The size grip in the bar's right corner.
    QRect gripRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    struct PanelDrawing
    {
        QString text;
        bool highlighted = false;
        QColor color;
    };

    PanelDrawing drawing(int panel, const KeyLocks &locks) const;
    void drawPanel(QPainter &painter, int panel, const KeyLocks &locks) const;
    void drawFrame(QPainter &painter, int panel) const;
    void updatePanel(int panel);
    void showHintOf(const QString &message);
    // Whether the grip resizes the window: its size may change and it is neither maximised nor
    // full screen.
    bool gripResizes() const;

    std::array<QString, PanelCount> m_texts;
    bool m_unsaved = false;
    QPointer<const StringHolder> m_messages;
    QMetaObject::Connection m_messagesConnection;
    std::unique_ptr<KeyLockReader> m_keyLocks;
    QTimer *m_timer;
};
