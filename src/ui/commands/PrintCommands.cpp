/*
 * Builds the catalogue report for printing or for a PDF or HTML export from the data module's two
 * connections and the series query's current SQL. Each command first brings a series being edited
 * to its re-read and then hands the catalogue and the active language to CatalogueReport. Printing
 * goes through a replaceable preview function, which defaults to Qt's preview dialog. The exports
 * share exportTo, which picks the target, checks it and asks before replacing a file, then reports
 * how many entries the writer returned.
 */
#include "ui/commands/PrintCommands.h"

#include "app/UserError.h"
#include "data/CatalogueService.h"
#include "data/DataModule.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "lang/LanguageTables.h"
#include "lang/StringHolder.h"
#include "ui/widgets/FileChooser.h"
#include "ui/widgets/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <optional>

namespace {

bool previewDialog(QPrinter &printer, const std::function<void(QPrinter *)> &paint, QWidget *owner)
{
    // The dialog paints through `printer`, which the caller owns. The connection uses the dialog
    // as its context, so it ends when the dialog does.
    QPrintPreviewDialog dialog(&printer, owner);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

PrintCommands::PrintCommands(DataModule &data, StringHolder &texts, MessageBox &messageBox, FileChooser &chooser, QWidget *owner)
    : QObject(owner)
    , m_data(data)
    , m_texts(texts)
    , m_messageBox(messageBox)
    , m_chooser(&chooser)
    , m_owner(owner)
{
    // An empty function installs the default, so m_preview is never empty after construction.
    setPreview({});
}

void PrintCommands::setPreview(Preview preview)
{
    if (preview)
        m_preview = std::move(preview);
    else
        m_preview = [this](QPrinter &printer, const std::function<void(QPrinter *)> &paint) { return previewDialog(printer, paint, m_owner); };
}

CatalogueReport::Catalogue PrintCommands::catalogue() const
{
    // The series query's SQL travels with the catalogue, so the report follows the same selection
    // and order as the grid.
    return {m_data.FDConnectionSeries->database(), m_data.FDConnectionFG->database(), m_data.qrySeries->SQL()};
}

CatalogueReport::Options PrintCommands::options() const
{
    // Only the language is set; every other option keeps CatalogueReport's default.
    CatalogueReport::Options options;
    options.language = m_texts.language();
    return options;
}

void PrintCommands::saveEditedSeries()
{
    // Refresh runs only while the series is being edited; a series at rest is left as it is.
    if (m_data.qrySeries->isEditing())
        m_data.qrySeries->Refresh();
}

void PrintCommands::ActionPrintExecute()
{
    saveEditedSeries();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(LanguageTables::reportText(QStringLiteral("Title"), m_texts.language()));
    // The preview paints again whenever its settings change; an error inside its signal is kept
    // and reported once it closes.
    std::optional<UserError> failure;
    // An exception must not escape the paint slot, so a UserError is caught here. It is kept in
    // `failure` and thrown again only after the preview returns.
    m_preview(printer, [&](QPrinter *target) {
        try {
            CatalogueReport::paint(catalogue(), *target, options());
        } catch (const UserError &error) {
            failure = error;
        }
    });
    if (failure)
        throw *failure;
}

void PrintCommands::ActionExportPdfExecute()
{
    exportTo(PdfTitle, PdfFilter, QStringLiteral("pdf"), &CatalogueReport::writePdf);
}

void PrintCommands::ActionExportHtmlExecute()
{
    exportTo(HtmlTitle, HtmlFilter, QStringLiteral("html"), &CatalogueReport::writeHtml);
}

void PrintCommands::exportTo(Text title, Text filter, const QString &suffix, Writer writer)
{
    QString target = m_chooser->saveFile(m_texts.at(title), m_texts.at(filter));
    if (target.isEmpty())
        return;
    // A name without a suffix gets the format's own, so "list" becomes "list.pdf". A name such as
    // "list.txt" is kept as typed.
    if (QFileInfo(target).suffix().isEmpty())
        target += QLatin1Char('.') + suffix;
    // The target is checked before any question, so a refused place is reported without asking
    // about replacing it.
    m_data.catalogue->checkExportTarget(target);
    if (QFileInfo::exists(target)
        && m_messageBox.Execute(m_texts.at(title), m_texts.at(ReplaceQuestion).arg(QDir::toNativeSeparators(target)),
                                DialogType::Confirmation, MessageButton::Yes | MessageButton::No, 1, 0)
               != MessageButton::Yes)
        return;
    // The edited series is settled only after every question has been answered Yes. Cancelling
    // leaves the edit untouched.
    saveEditedSeries();
    const int written = writer(catalogue(), target, options());
    m_messageBox.Execute(m_texts.at(title), m_texts.at(Written).arg(written).arg(QDir::toNativeSeparators(target)),
                         DialogType::Information, MessageButton::Ok, 0, 0);
}
