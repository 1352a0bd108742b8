/*
 * Builds Qt's non-native open dialog with a proxy that hides given folders, turns the message
 * table's pipe-separated filters into the dialog's form, and remembers for each kind the folder of
 * the last accepted file. openFile and saveFile both pass the chosen path through accept, which
 * refuses paths inside hidden folders before recording the folder. isInside and the proxy compare
 * paths in both their cleaned absolute and link-resolved spellings.
 */
#include "ui/widgets/DialogFileChooser.h"

#include "app/UserError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>
#include <numeric>

namespace {

// The folder as written and with its links resolved: a view names it either way.
QStringList bothSpellings(const QStringList &folders)
{
    QStringList result;
    for (const QString &folder : folders) {
        // The cleaned absolute form is always added; the canonical one only when the path exists,
        // since canonicalFilePath is empty otherwise.
        result << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty())
            result << canonical;
    }
    // A folder without links yields the same text twice.
    result.removeDuplicates();
    return result;
}

// Leaves the program's own folders out of the dialog's views.
class HiddenFolders : public QSortFilterProxyModel
{
public:
    HiddenFolders(const QStringList &folders, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_folders(bothSpellings(folders))
    {
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Only a file-system source can be matched by path; any other source keeps every row.
        if (!files)
            return true;
        // Exact match on the row's own path, so only the folder entries themselves are filtered
        // out.
        return !m_folders.contains(QDir::cleanPath(files->filePath(files->index(row, 0, parent))));
    }

private:
    QStringList m_folders;
};

} // namespace

QString DialogFileChooser::dialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Parts come in description and pattern pairs; a trailing description without patterns gets an
    // empty value. Example: "Bitmaps|*.bmp;*.dib" gives patterns "*.bmp *.dib" and the entry
    // "Bitmaps (*.bmp *.dib)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        const QString patterns = parts.value(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        // Nothing is appended when the description already shows exactly these patterns in
        // parentheses, as in "Image files (*.bmp)|*.bmp".
        if (patterns.isEmpty() || description.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
            entries.append(description);
        else
            entries.append(QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    // ";;" is the separator the dialog expects between filters.
    return entries.join(QStringLiteral(";;"));
}

std::unique_ptr<QFileDialog> DialogFileChooser::build(const QString &title, const QString &filter, const QString &folder,
                                                      QWidget *owner, const QStringList &hidden)
{
    auto dialog = std::make_unique<QFileDialog>(owner, title, folder, dialogFilter(filter));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The proxy is parented to the dialog, so it is destroyed with it.
    if (!hidden.isEmpty())
        dialog->setProxyModel(new HiddenFolders(hidden, dialog.get()));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);

    // Room for a long file name, the widest size ("888.8 KiB"), type and date texts, and the
    // places beside them.
    const QFontMetrics metrics(dialog->font());
    const int character = metrics.averageCharWidth();
    // Name column 48 average characters; size, type and date each a wide sample text plus a few
    // characters of padding.
    const QList<int> columns = {48 * character,
                                metrics.horizontalAdvance(QStringLiteral("8888.88 KiB")) + 3 * character,
                                metrics.horizontalAdvance(QStringLiteral("Ficheiro de imagem BMP")) + 3 * character,
                                metrics.horizontalAdvance(QStringLiteral("88 Mmm. 8888 88:88:88")) + 5 * character};
    // The dialog's inner widgets are found by object name; where one is not found, its default
    // sizes stay.
    if (auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        for (int column = 0; column < columns.size(); ++column)
            details->header()->resizeSection(column, columns[column]);
    }
    const int places = 22 * character;
    if (auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter")))
        splitter->setSizes({places, std::accumulate(columns.begin(), columns.end(), 0)});
    const int width = places + std::accumulate(columns.begin(), columns.end(), 0) + 8 * character;
    // Never smaller than the dialog's own size hint, and at least 30 text lines tall.
    dialog->resize(std::max(width, dialog->sizeHint().width()), std::max(30 * metrics.height(), dialog->sizeHint().height()));
    return dialog;
}

QString DialogFileChooser::openFile(const QString &title, const QString &filter, Kind kind)
{
    const std::unique_ptr<QFileDialog> dialog = build(title, filter, startFolder(kind), m_owner, m_hidden);
    // Cancel or an empty selection returns an empty path and leaves the remembered folder
    // unchanged.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    const QString path = dialog->selectedFiles().constFirst();
    // accept may throw, so a refused file is never returned.
    accept(path, kind);
    return path;
}

QString DialogFileChooser::saveFile(const QString &title, const QString &filter)
{
    // The command that saves asks about every file it would replace at once (a file beside the
    // chosen one too), so the dialog does not ask about the chosen one first.
    const QString path = QFileDialog::getSaveFileName(m_owner, title, startFolder(Kind::Any), dialogFilter(filter), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty())
        accept(path, Kind::Any);
    return path;
}

void DialogFileChooser::setHiddenFolders(const QStringList &folders)
{
    m_hidden = folders;
}

QString DialogFileChooser::firstFolder(Kind kind)
{
    const QString folder = QStandardPaths::writableLocation(kind == Kind::Picture ? QStandardPaths::PicturesLocation
                                                                                  : QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the location is empty or is not an existing folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

bool DialogFileChooser::isInside(const QString &path, const QStringList &folders)
{
    const QFileInfo file(path);
    // A file that does not exist yet (a save target) cannot be canonicalised itself, so its parent
    // folder is resolved and the name appended.
    const QStringList spellings = {QDir::cleanPath(file.absoluteFilePath()),
                                   file.exists() ? file.canonicalFilePath()
                                                 : QDir::cleanPath(QFileInfo(file.absolutePath()).canonicalFilePath()
                                                                   + QLatin1Char('/') + file.fileName())};
    for (const QString &folder : bothSpellings(folders)) {
        for (const QString &spelling : spellings) {
            // The added slash keeps "/a/bc" from counting as inside "/a/b".
            if (spelling == folder || spelling.startsWith(folder + QLatin1Char('/')))
                return true;
        }
    }
    return false;
}

QString DialogFileChooser::startFolder(Kind kind) const
{
    const QString last = m_folders.value(kind);
    return last.isEmpty() ? firstFolder(kind) : last;
}

void DialogFileChooser::accept(const QString &path, Kind kind)
{
    if (isInside(path, m_hidden))
        throw UserError(ProgramText("FileInProgramFolders", {ProgramText::path(path)}));
    // Remembers the folder for this kind, so the next dialog of that kind opens there.
    m_folders.insert(kind, QFileInfo(path).absolutePath());
}
