#include "ui/commands/AttachmentCommands.h"

#include "app/UserError.h"
#include "data/Dataset.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "platform/FileAccess.h"
#include "rtf/RtfCodePage.h"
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
#include <QStringDecoder>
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

// Text as people keep it: no NUL and no control characters but tabs, line and page breaks.
bool looksLikeText(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f')
            return false;
        if (byte == 0x7F)
            return false;
    }
    return true;
}

// A plain-text file's characters: UTF-8 (a byte-order mark dropped) when the bytes are valid
// UTF-8, Windows-1252 otherwise, as an older editor on that system writes them.
QString plainText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text.clear();
        rtf::CodePageDecoder().decode(rtf::kCodePageAnsi, bytes, text);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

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

bool AttachmentCommands::hasSeries() const
{
    return m_series.Active() && m_series.RecNo() >= 0;
}

bool AttachmentCommands::hasPicture() const
{
    return hasSeries() && !m_series.value(PictureField).toByteArray().isEmpty();
}

bool AttachmentCommands::hasText() const
{
    return hasSeries() && !m_series.value(TextField).toString().isEmpty();
}

QString AttachmentCommands::message(const QString &name) const
{
    return LanguageTables::programMessage(name, m_messages.language());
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

QByteArray AttachmentCommands::readBitmapFile(const QString &path) const
{
    QFile file(path);
    if (const QString reason = platform::openRegularFile(file); !reason.isEmpty())
        throw UserError(message(QStringLiteral("FileNotOpened")).arg(shownName(path), reason));
    const QByteArray bytes = file.readAll();
    if (bytes.size() < BitmapHeadersSize || !bytes.startsWith("BM") || QImage::fromData(bytes, "BMP").isNull())
        throw UserError(message(QStringLiteral("NotABitmap")).arg(shownName(path)));
    return bytes;
}

void AttachmentCommands::ActionAddPictureExecute()
{
    if (!hasSeries())
        return;
    const QString path = m_files->openFile(m_messages.at(MessageIndex::OpenImageTitle), m_messages.at(MessageIndex::ImageFilter),
                                          FileChooser::Kind::Picture);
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
    if (!hasSeries())
        return;
    const QString path = m_files->openFile(m_messages.at(MessageIndex::OpenTextTitle), m_messages.at(MessageIndex::RichTextFilter),
                                          FileChooser::Kind::Document);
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
    const QByteArray contents = file.readAll();
    QTextDocument document;
    if (contents.trimmed().startsWith("{\\rtf")) {
        // Read no further than a synopsis can go: millions of paragraphs would take minutes.
        const RtfReadResult result = RtfReader::read(contents, &document, {0, rtf::MostSynopsisParagraphs, 0});
        if (!result.ok)
            throw UserError(message(QStringLiteral("NotASynopsis")).arg(shownName(path)) + QLatin1Char('\r') + result.error);
        if (result.cut)
            throw UserError(synopsisTooLarge(path));
    } else if (looksLikeText(contents)) {
        document.setPlainText(plainText(contents));
        if (document.blockCount() > rtf::MostSynopsisParagraphs)
            throw UserError(synopsisTooLarge(path));
    } else {
        throw UserError(message(QStringLiteral("NotASynopsis")).arg(shownName(path)));
    }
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
