#include "ui/widgets/DialogFileChooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>
#include <numeric>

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

    // Room for a long file name, the widest size ("888.8 KiB"), type and date texts, and the
    // places beside them.
    const QFontMetrics metrics(dialog->font());
    const int character = metrics.averageCharWidth();
    const QList<int> columns = {48 * character,
                                metrics.horizontalAdvance(QStringLiteral("8888.88 KiB")) + 3 * character,
                                metrics.horizontalAdvance(QStringLiteral("Ficheiro de imagem BMP")) + 3 * character,
                                metrics.horizontalAdvance(QStringLiteral("88 Mmm. 8888 88:88:88")) + 5 * character};
    if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        for (int column = 0; column < columns.size(); ++column)
            details->header()->resizeSection(column, columns[column]);
    }
    const int places = 22 * character;
    if (auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter")))
        splitter->setSizes({places, std::accumulate(columns.begin(), columns.end(), 0)});
    const int width = places + std::accumulate(columns.begin(), columns.end(), 0) + 8 * character;
    dialog->resize(std::max(width, dialog->sizeHint().width()), std::max(30 * metrics.height(), dialog->sizeHint().height()));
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

QString DialogFileChooser::saveFile(const QString &title, const QString &filter)
{
    // The command that saves asks about every file it would replace at once (a file beside the
    // chosen one too), so the dialog does not ask about the chosen one first.
    const QString path = QFileDialog::getSaveFileName(m_owner, title, m_folder, dialogFilter(filter), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty())
        m_folder = QFileInfo(path).absolutePath();
    return path;
}
