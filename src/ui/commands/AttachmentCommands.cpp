#include "ui/commands/AttachmentCommands.h"

#include "app/UserError.h"
#include "data/Dataset.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "platform/FileAccess.h"
#include "rtf/RtfLimits.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "ui/commands/RecordCommands.h"
#include "ui/widgets/FileChooser.h"
#include "ui/widgets/MessageBox.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextDocument>

namespace {

const QString PictureField = QStringLiteral("imagem");
const QString TextField = QStringLiteral("texto");

QString shownName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A bitmap file starts with "BM" and holds at least its two headers; beyond that, the image
// reader decides whether the pixels can be shown.
constexpr qsizetype BitmapHeadersSize = 14 + 12;

} // namespace

AttachmentCommands::AttachmentCommands(Dataset &series, RecordCommands &records, StringHolder &messages,
                                       MessageBox &messageBox, FileChooser &files, QObject *parent)
    : QObject(parent)
    , m_series(series)
    , m_records(records)
    , m_messages(messages)
    , m_messageBox(messageBox)
    , m_files(&files)
{
}

bool AttachmentCommands::hasPicture() const
{
    return m_series.Active() && m_series.RecNo() >= 0 && !m_series.value(PictureField).toByteArray().isEmpty();
}

bool AttachmentCommands::hasText() const
{
    return m_series.Active() && m_series.RecNo() >= 0 && !m_series.value(TextField).toString().isEmpty();
}

bool AttachmentCommands::confirm(int question) const
{
    return m_messageBox.Execute(m_messages.at(MessageIndex::Attention), m_messages.at(question), DialogType::Confirmation,
                                MessageButton::Yes | MessageButton::No, 1, 0)
           == MessageButton::Yes;
}

QString AttachmentCommands::synopsisTooLarge(const QString &path) const
{
    return LanguageTables::safetyText(QStringLiteral("SynopsisTooLarge"), m_messages.language())
        .arg(shownName(path), QStringLiteral("%L1 MB").arg(rtf::LargestSynopsisFile >> 20),
             QStringLiteral("%L1").arg(rtf::MostSynopsisParagraphs));
}

QByteArray AttachmentCommands::readBitmapFile(const QString &path)
{
    QFile file(path);
    if (const QString reason = platform::openRegularFile(file); !reason.isEmpty())
        throw UserError(QStringLiteral("The file '%1' cannot be opened: %2.").arg(shownName(path), reason));
    const QByteArray bytes = file.readAll();
    if (bytes.size() < BitmapHeadersSize || !bytes.startsWith("BM") || QImage::fromData(bytes, "BMP").isNull())
        throw UserError(QStringLiteral("The file '%1' is not a valid bitmap (BMP) image.").arg(shownName(path)));
    return bytes;
}

void AttachmentCommands::ActionAddPictureExecute()
{
    const QString path = m_files->openFile(m_messages.at(MessageIndex::OpenImageTitle), m_messages.at(MessageIndex::ImageFilter));
    if (path.isEmpty())
        return;
    // Everything is checked before anything changes: a bad file leaves the clipboard, the row
    // and the dataset state as they were.
    const QByteArray bitmap = readBitmapFile(path);
    QGuiApplication::clipboard()->setImage(QImage::fromData(bitmap, "BMP"));
    m_series.Edit();
    m_series.FieldByName(PictureField).setValue(bitmap); // the picked file's own bytes
    m_records.ActionSaveExecute();
}

void AttachmentCommands::ActionChangePictureExecute()
{
    if (confirm(MessageIndex::ChangeImage))
        ActionAddPictureExecute();
}

void AttachmentCommands::ActionDelPictureExecute()
{
    if (confirm(MessageIndex::DeleteImage))
        clearField(PictureField);
}

void AttachmentCommands::ActionAddTextExecute()
{
    const QString path = m_files->openFile(m_messages.at(MessageIndex::OpenTextTitle), m_messages.at(MessageIndex::RichTextFilter));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!platform::openRegularFile(file).isEmpty()) {
        // The row waits in the editing state for Save or Cancel, as with a file that vanished
        // while being read.
        m_series.Edit();
        throw UserError(m_messages.at(MessageIndex::FileInUse));
    }
    if (file.size() > rtf::LargestSynopsisFile)
        throw UserError(synopsisTooLarge(path));
    const QByteArray bytes = file.readAll();
    QTextDocument document;
    // Read no further than a synopsis can go: millions of paragraphs would take minutes.
    const RtfReadResult result = RtfReader::read(bytes, &document, {0, rtf::MostSynopsisParagraphs, 0});
    if (!result.ok)
        throw UserError(QStringLiteral("The file '%1' is not an RTF document: %2").arg(shownName(path), result.error));
    if (result.cut)
        throw UserError(synopsisTooLarge(path));
    m_series.Edit();
    m_series.FieldByName(TextField).setAsString(QString::fromLatin1(RtfWriter::write(document)));
    m_records.ActionSaveExecute();
}

void AttachmentCommands::ActionChangeTextExecute()
{
    if (confirm(MessageIndex::ChangeText))
        ActionAddTextExecute();
}

void AttachmentCommands::ActionDelTextExecute()
{
    if (confirm(MessageIndex::DeleteText))
        clearField(TextField);
}

void AttachmentCommands::clearField(const QString &field)
{
    m_series.Edit();
    m_series.FieldByName(field).clear();
    m_series.Post();
}
