#include "ui/commands/TransferCommands.h"

#include "data/CatalogueExport.h"
#include "data/DataModule.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "lang/StringHolder.h"
#include "rtf/RtfReader.h"
#include "ui/widgets/FileChooser.h"
#include "ui/widgets/MessageBox.h"

#include <QDir>
#include <QFileInfo>

TransferCommands::TransferCommands(DataModule &data, StringHolder &texts, MessageBox &messageBox, FileChooser &chooser,
                                   QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_texts(texts)
    , m_messageBox(messageBox)
    , m_chooser(&chooser)
{
}

void TransferCommands::ActionExportExecute()
{
    const QString title = m_texts.at(ExportTitle);
    QString target = m_chooser->saveFile(title, m_texts.at(ExportFilter));
    if (target.isEmpty())
        return;
    CatalogueExport::Options options;
    if (QFileInfo(target).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0) {
        options.format = CatalogueExport::Format::Json;
    } else {
        options.byteOrderMark = true; // spreadsheets then read the accents as UTF-8
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".csv");
    }
    const MessageButton files = m_messageBox.Execute(title, m_texts.at(ExportFilesQuestion), DialogType::Confirmation,
                                                     MessageButton::Yes | MessageButton::No, 1, 0);
    options.pictures = options.synopses = files == MessageButton::Yes;
    options.synopsisText = [](const QByteArray &rtf) { return rtfToPlainText(rtf); };
    if (m_data.qrySeries->Active())
        m_data.qrySeries->Refresh(); // saves a changed series first
    const int written = CatalogueExport::write(m_data.FDConnectionSeries->database(), m_data.FDConnectionFG->database(),
                                               target, options);
    m_messageBox.Execute(title, m_texts.at(ExportDone).arg(written).arg(QDir::toNativeSeparators(target)),
                         DialogType::Information, MessageButton::Ok, 0, 0);
}
