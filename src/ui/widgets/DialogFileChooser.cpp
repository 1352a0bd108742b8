#include "ui/widgets/DialogFileChooser.h"

#include <QFileDialog>
#include <QFileInfo>

QString DialogFileChooser::dialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        const QString patterns = parts.value(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        if (patterns.isEmpty() || description.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
            entries.append(description);
        else
            entries.append(QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return entries.join(QStringLiteral(";;"));
}

QString DialogFileChooser::openFile(const QString &title, const QString &filter)
{
    const QString path = QFileDialog::getOpenFileName(m_owner, title, m_folder, dialogFilter(filter));
    if (!path.isEmpty())
        m_folder = QFileInfo(path).absolutePath();
    return path;
}

QString DialogFileChooser::saveFile(const QString &title, const QString &filter)
{
    const QString path = QFileDialog::getSaveFileName(m_owner, title, m_folder, dialogFilter(filter));
    if (!path.isEmpty())
        m_folder = QFileInfo(path).absolutePath();
    return path;
}
