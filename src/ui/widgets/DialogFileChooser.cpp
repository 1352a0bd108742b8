#include "ui/widgets/DialogFileChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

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

std::unique_ptr<QFileDialog> DialogFileChooser::build(const QString &title, const QString &filter, const QString &folder,
                                                      QWidget *owner)
{
    auto dialog = std::make_unique<QFileDialog>(owner, title, folder, dialogFilter(filter));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);

    // Room for the widest size ("888.8 KiB"), type and date texts, and a name column beside them.
    const QFontMetrics metrics(dialog->font());
    const int padding = 3 * metrics.averageCharWidth();
    const QList<int> columns = {metrics.horizontalAdvance(QStringLiteral("8888.88 KiB")) + padding,
                                metrics.horizontalAdvance(QStringLiteral("Ficheiro de imagem BMP")) + padding,
                                metrics.horizontalAdvance(QStringLiteral("88/88/8888 88:88")) + padding};
    if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        for (int column = 0; column < columns.size(); ++column)
            details->header()->resizeSection(column + 1, columns[column]);
    }
    int width = 36 * metrics.averageCharWidth(); // the name column and the side bar
    for (const int column : columns)
        width += column;
    dialog->resize(std::max(width, dialog->sizeHint().width()), std::max(28 * metrics.height(), dialog->sizeHint().height()));
    return dialog;
}

QString DialogFileChooser::openFile(const QString &title, const QString &filter)
{
    const std::unique_ptr<QFileDialog> dialog = build(title, filter, m_folder, m_owner);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    const QString path = dialog->selectedFiles().constFirst();
    m_folder = QFileInfo(path).absolutePath();
    return path;
}
