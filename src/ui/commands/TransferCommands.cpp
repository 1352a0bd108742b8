/*
 * Handles exporting and importing the catalogue through the data module's CatalogueService. The
 * file's suffix picks JSON or CSV. The answers to message-box questions set the options for each
 * pass. Import may run up to three times with the same options object: a plain attempt, then one
 * that renumbers rows whose keys already exist, then one that skips bad rows. Each run happens
 * only after the user answers Yes.
 */
#include "ui/commands/TransferCommands.h"

#include "data/CatalogueService.h"
#include "data/DataModule.h"
#include "lang/StringHolder.h"
#include "rtf/RtfReader.h"
#include "ui/widgets/FileChooser.h"
#include "ui/widgets/MessageBox.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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
    // Only a "json" suffix in any letter case selects JSON. Any other suffix exports CSV, so
    // "list.txt" gets CSV contents, while "list" becomes "list.csv".
    if (QFileInfo(target).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0) {
        options.format = CatalogueExport::Format::Json;
    } else {
        options.byteOrderMark = true; // spreadsheets then read the accents as UTF-8
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".csv");
    }
    // The target is checked before any question is asked.
    m_data.catalogue->checkExportTarget(target);
    const MessageButton files = m_messageBox.Execute(title, m_texts.at(ExportFilesQuestion), DialogType::Confirmation,
                                                     MessageButton::Yes | MessageButton::No, 1, 0);
    // One answer covers both the picture files and the synopsis files.
    options.pictures = options.synopses = files == MessageButton::Yes;
    // Synopses are stored as RTF, and the export receives them as plain text.
    options.synopsisText = [](const QByteArray &rtf) { return rtfToPlainText(rtf); };
    // The files the export would overwrite are listed beforehand. Overwriting is allowed only
    // after Yes; No stops before anything is written.
    const QStringList existing = m_data.catalogue->exportWouldReplace(target, options);
    if (!existing.isEmpty()) {
        if (!confirm(title, m_texts.at(ExportReplaceQuestion).arg(fileList(existing))))
            return;
        options.overwrite = true;
    }
    const int written = m_data.catalogue->exportTo(target, options);
    m_messageBox.Execute(title, m_texts.at(ExportDone).arg(written).arg(QDir::toNativeSeparators(target)),
                         DialogType::Information, MessageButton::Ok, 0, 0);
}

bool TransferCommands::confirm(const QString &title, const QString &question) const
{
    return m_messageBox.Execute(title, question, DialogType::Confirmation, MessageButton::Yes | MessageButton::No, 1, 0)
        == MessageButton::Yes;
}

QString TransferCommands::fileList(const QStringList &files) const
{
    // Shows at most five names. For eight files, five paths are followed by one ImportMore line
    // carrying 3.
    constexpr int Shown = 5;
    QStringList lines;
    for (qsizetype i = 0; i < files.size() && i < Shown; ++i)
        lines << QDir::toNativeSeparators(files[i]);
    if (files.size() > Shown)
        lines << m_texts.at(ImportMore).arg(files.size() - Shown);
    return lines.join(QLatin1Char('\n'));
}

QString TransferCommands::refusedList(const QList<CatalogueImport::Refusal> &refused) const
{
    // The same trimming with ten entries, each refusal phrased in the texts' language.
    constexpr int Shown = 10;
    QStringList lines;
    for (qsizetype i = 0; i < refused.size() && i < Shown; ++i)
        lines << refused[i].text(m_texts.language());
    if (refused.size() > Shown)
        lines << m_texts.at(ImportMore).arg(refused.size() - Shown);
    return lines.join(QLatin1Char('\n'));
}

void TransferCommands::ActionImportExecute()
{
    const QString title = m_texts.at(ImportTitle);
    const QString source = m_chooser->openFile(title, m_texts.at(ExportFilter));
    if (source.isEmpty())
        return;
    const QString shownSource = QDir::toNativeSeparators(source);
    CatalogueImport::Options options;
    if (QFileInfo(source).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
        options.format = CatalogueImport::Format::Json;
    // `options` is captured by reference, so a retry sees the flags set after the previous
    // attempt. A FileProblem becomes a UserError naming the file and the problem.
    const auto importFile = [&] {
        try {
            return m_data.catalogue->importFile(source, options);
        } catch (const CatalogueImport::FileProblem &problem) {
            throw UserError(m_texts.at(ImportFileProblem).arg(shownSource, problem.problem().text(m_texts.language())));
        }
    };
    CatalogueImport::Report report = importFile();
    // When nothing was written and the refusals include existing keys, only the Exists refusals
    // are counted for the question. Yes repeats the import with renumbering.
    if (!report.written && report.refusesExistingKeys()) {
        const auto existing = std::count_if(report.refused.begin(), report.refused.end(), [](const CatalogueImport::Refusal &refusal) {
            return refusal.problem.kind == CatalogueImport::Problem::Kind::Exists;
        });
        if (confirm(title, m_texts.at(ImportExistingQuestion).arg(existing))) {
            options.renumberExisting = true;
            report = importFile();
        }
    }
    if (!report.written) {
        // If every row is refused, a warning lists the reasons and the import stops.
        if (report.refused.size() == report.rows) {
            m_messageBox.Execute(title, m_texts.at(ImportNothing).arg(refusedList(report.refused)), DialogType::Warning,
                                 MessageButton::Ok, 0, 0);
            return;
        }
        // Otherwise the counts are put into the question, for example 3 refused of 10 rows leaves
        // 7. Yes repeats the import, skipping the bad rows.
        const QString question = m_texts.at(ImportSkipQuestion)
                                     .arg(QString::number(report.refused.size()), QString::number(report.rows),
                                          refusedList(report.refused), QString::number(report.rows - report.refused.size()));
        if (!confirm(title, question))
            return;
        options.skipBadRows = true;
        report = importFile();
    }
    // The final report's added count is what the user is told.
    m_messageBox.Execute(title, m_texts.at(ImportDone).arg(QString::number(report.added), shownSource),
                         DialogType::Information, MessageButton::Ok, 0, 0);
}
