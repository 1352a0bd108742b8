/*
 * Appends one timestamped UTF-8 line per call. The file is opened and closed each time. An empty
 * path, or a file that cannot be opened, silently skips the line.
 */
#include "update/UpdateLog.h"

#include <QDateTime>
#include <QFile>

namespace update {

UpdateLog::UpdateLog(QString path)
    : m_path(std::move(path))
{
}

void UpdateLog::write(const QString &line) const
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    // The component's date and time formats: dd/mm/yyyy and hh:nn.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    file.write((stamp + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
}

} // namespace update
