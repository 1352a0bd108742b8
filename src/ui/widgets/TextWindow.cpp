/*
 * Builds a separate top-level window holding a read-only fixed-pitch text view above a Close
 * button, initially 640 by 480 pixels. text() reads back what the view holds.
 */
#include "ui/widgets/TextWindow.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TextWindow::TextWindow(const QString &caption, const QString &text, QWidget *owner)
    : QDialog(owner, Qt::Window)
    , m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TextWindow"));
    // The window deletes itself when closed, so callers must not keep its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setPlainText(text);
    // Close comes from Qt's own translations, which follow the interface language.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so pressing it closes the window through reject().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_text, 1);
    column->addWidget(buttons);
    resize(640, 480);
}

QString TextWindow::text() const
{
    return m_text->toPlainText();
}
