#pragma once

#include <QDialog>

class QPlainTextEdit;

// A plain text shown in a window of its own, as a text editor would show it: read-only,
// resizable, in the fixed-pitch face, with a Close button. It lives in memory only, so nothing is
// left on disk, and it needs no program on the machine. It closes with its owner and deletes
// itself when closed.
class TextWindow : public QDialog
{
    Q_OBJECT

public:
    TextWindow(const QString &caption, const QString &text, QWidget *owner);

    QString text() const;

private:
    QPlainTextEdit *m_text;
};
