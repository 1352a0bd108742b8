#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class DesktopAlertStack;
class DesktopAlertWindow;
class QWidget;

// The desktop notice of a window: a frameless, non-modal note with a header and a text, shown at
// the centre of the window and closing by itself after its display time. Size, display time,
// header and text are set before each showing; every execute() shows a notice of its own with
// the settings of that moment, so a notice keeps its size and time whatever is shown after it.
//
//   auto *alert = new DesktopAlert(window);       // objectName "JvDesktopAlert"
//   alert->setSize({300, 100});
//   alert->setDisplayTime(6000);
//   alert->setHeaderText(messages->at(MessageIndex::Genres));
//   alert->setMessageText(messages->at(MessageIndex::GenreHelp));
//   alert->execute();                              // returns at once
//
// or all in one: alert->execute({300, 100}, 6000, header, text).
//
// The header is Segoe UI bold at 13 pixels; the text is the `font` property, Segoe UI at 12
// pixels, whose face the window's translator sets (row "JvDesktopAlert Font.Name").
class DesktopAlert : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QFont font READ font WRITE setFont)

public:
    // A child of `owner`, whose window the notices are centred on.
    explicit DesktopAlert(QWidget *owner);

    QSize size() const { return m_size; }
    void setSize(const QSize &size) { m_size = size; }
    // Milliseconds.
    int displayTime() const { return m_displayTime; }
    void setDisplayTime(int milliseconds) { m_displayTime = milliseconds; }

    QString headerText() const { return m_header; }
    void setHeaderText(const QString &text) { m_header = text; }
    // Lines may be separated by a carriage return alone.
    QString messageText() const { return m_text; }
    void setMessageText(const QString &text) { m_text = text; }

    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    QFont headerFont() const { return m_headerFont; }
    void setHeaderFont(const QFont &font) { m_headerFont = font; }

    // Shows a notice with the current settings and returns at once; the notice deletes itself
    // when it closes.
    DesktopAlertWindow *execute();
    // Sets size, display time, header and text, then shows the notice.
    DesktopAlertWindow *execute(const QSize &size, int displayTime, const QString &header, const QString &text);

    // `JvDesktopAlertStack`, which places the notices.
    DesktopAlertStack *stack() const { return m_stack; }

private:
    QPointer<QWidget> m_owner;
    DesktopAlertStack *m_stack;
    QSize m_size{300, 100};
    int m_displayTime = 5000;
    QString m_header;
    QString m_text;
    QFont m_font;
    QFont m_headerFont;
};
