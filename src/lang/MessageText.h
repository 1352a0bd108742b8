#pragma once

#include <QString>

// Message texts of the tables separate their lines with carriage returns (as the original
// platform's boxes did); on screen each becomes a line of its own.
inline QString messageLines(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}
