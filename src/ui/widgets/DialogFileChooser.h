#pragma once

#include "ui/widgets/FileChooser.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QFileDialog;

// A modal open-file dialog over the owner. A picture starts in the user's Pictures folder, a
// document (and any other file) in Documents; from then on each kind starts in the folder of the
// last file of that kind chosen. The program's own folders (setHiddenFolders) are never offered,
// and a file typed into one of them is refused (UserError).
class DialogFileChooser : public FileChooser
{
public:
    explicit DialogFileChooser(QWidget *owner = nullptr)
        : m_owner(owner)
    {
    }

    QString openFile(const QString &title, const QString &filter, Kind kind = Kind::Any) override;
    QString saveFile(const QString &title, const QString &filter) override;

    // Folders the dialogs hide, and whose files are refused: the program's work folder and
    // backups.
    void setHiddenFolders(const QStringList &folders);
    // The folder a kind starts in before any file of it was chosen (the home folder where the
    // system names none).
    static QString firstFolder(Kind kind);
    // Whether `path` is one of `folders` or lies inside one (links resolved).
    static bool isInside(const QString &path, const QStringList &folders);

    // The table's filter as the dialog takes it: "Image files (*.bmp)|*.bmp" gives
    // "Image files (*.bmp)"; a description that does not show its patterns gets them appended.
    static QString dialogFilter(const QString &filter);

    // The dialog openFile shows, not yet shown. It is Qt's own dialog, not the desktop's: that one
    // speaks the program's language (Qt's translations follow the interface language). It is
    // sized so that the columns of its detail view show a file's size, type and date uncut.
    // The hidden folders are left out of every view of it.
    static std::unique_ptr<QFileDialog> build(const QString &title, const QString &filter, const QString &folder,
                                              QWidget *owner = nullptr, const QStringList &hidden = {});

private:
    QString startFolder(Kind kind) const;
    // Throws UserError for a file inside a hidden folder; otherwise remembers its folder.
    void accept(const QString &path, Kind kind);

    QPointer<QWidget> m_owner;
    QHash<Kind, QString> m_folders;
    QStringList m_hidden;
};
