#pragma once

#include <QByteArray>
#include <QObject>

class Dataset;
class FileChooser;
class MessageBox;
class RecordCommands;
class StringHolder;

// The picture (a BMP file) and the synopsis (an RTF document, or a plain-text file) of the current series: add,
// change and delete, each stored at once. Errors are thrown as UserError.
class AttachmentCommands : public QObject
{
    Q_OBJECT

public:
    AttachmentCommands(Dataset &series, RecordCommands &records, StringHolder &messages, MessageBox &messageBox,
                       FileChooser &files, QObject *parent = nullptr);

    // Where the commands ask for a file; not owned.
    void setFileChooser(FileChooser &files) { m_files = &files; }

    void ActionAddPictureExecute();
    void ActionChangePictureExecute();
    void ActionDelPictureExecute();
    void ActionAddTextExecute();
    void ActionChangeTextExecute();
    void ActionDelTextExecute();

    // Add is offered while the column of a current series (or of one being inserted) is empty,
    // change and delete while it is not. Without a series there is nothing to add to: the add
    // commands would otherwise make a nameless series holding only the attachment.
    bool ActionAddPictureUpdate() const { return hasSeries() && !hasPicture(); }
    bool ActionChangePictureUpdate() const { return hasPicture(); }
    bool ActionDelPictureUpdate() const { return hasPicture(); }
    bool ActionAddTextUpdate() const { return hasSeries() && !hasText(); }
    bool ActionChangeTextUpdate() const { return hasText(); }
    bool ActionDelTextUpdate() const { return hasText(); }

    // A BMP file's bytes, checked: throws UserError naming the file when it is not a bitmap
    // that can be shown.
    QByteArray readBitmapFile(const QString &path) const;

private:
    QString message(const QString &name) const; // a program message in the active language
    bool hasSeries() const;
    bool hasPicture() const;
    bool hasText() const;
    bool confirm(int question) const;
    // Why a synopsis file is refused as too large, in the messages' language, with the limits.
    QString synopsisTooLarge(const QString &path) const;
    void clearField(const QString &field);

    Dataset &m_series;
    RecordCommands &m_records;
    StringHolder &m_messages;
    MessageBox &m_messageBox;
    FileChooser *m_files;
};
