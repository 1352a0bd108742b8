#pragma once

#include "ui/widgets/FileChooser.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QFileDialog;

// A modal open-file dialog over the owner; it starts in the folder of the last file chosen.
class DialogFileChooser : public FileChooser
{
public:
    explicit DialogFileChooser(QWidget *owner = nullptr)
        : m_owner(owner)
    {
    }

    QString openFile(const QString &title, const QString &filter) override;
    QString saveFile(const QString &title, const QString &filter) override;

    // The table's filter as the dialog takes it: "Image files (*.bmp)|*.bmp" gives
    // "Image files (*.bmp)"; a description that does not show its patterns gets them appended.
    static QString dialogFilter(const QString &filter);

    // The dialog openFile shows, not yet shown. It is Qt's own dialog, not the desktop's: that one
    // speaks the program's language (Qt's translations follow the interface language). It is
    // sized so that the columns of its detail view show a file's size, type and date uncut.
    static std::unique_ptr<QFileDialog> build(const QString &title, const QString &filter, const QString &folder,
                                              QWidget *owner = nullptr);

private:
    QPointer<QWidget> m_owner;
    QString m_folder;
};
