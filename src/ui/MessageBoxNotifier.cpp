#include "MessageBoxNotifier.h"

#include <QMessageBox>

QString MessageBoxNotifier::displayText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void MessageBoxNotifier::notify(Icon icon, const QString &caption, const QString &text)
{
    const QMessageBox::Icon shownIcon = icon == Icon::Error     ? QMessageBox::Critical
                                        : icon == Icon::Warning ? QMessageBox::Warning
                                                                : QMessageBox::Information;
    QMessageBox box(shownIcon, caption, displayText(text), QMessageBox::Ok, m_owner);
    box.exec();
}
