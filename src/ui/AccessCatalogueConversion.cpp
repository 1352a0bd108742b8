/*
 * Carries out the start's catalogue conversion with texts from the access-import table's
 * AccessImport rows and button titles from the main window's LMDmsg row. confirm records the
 * language that every later text uses, convert hands each database to the Access import into one
 * shared report, converted warns only when values were skipped, and failed shows an error. Every
 * box goes through one prompter, created on first use if none was given.
 */
#include "ui/AccessCatalogueConversion.h"

#include "lang/LanguageTables.h"
#include "ui/widgets/MessageDialogPrompter.h"

namespace {

const QString Component = QStringLiteral("AccessImport");

// The message box's button titles in a language: Yes, No, OK, Cancel.
QStringList buttonTitles(int language)
{
    const TranslationRow *row = LanguageTables::mainWindow().find(QStringLiteral("LMDmsg"), QStringLiteral("ButtonTitles"));
    // A missing row gives an empty list, and the mid calls then pass no titles.
    return row ? row->list(language) : QStringList();
}

} // namespace

AccessCatalogueConversion::AccessCatalogueConversion(MessagePrompter *prompter)
    : m_prompter(prompter)
{
}

AccessCatalogueConversion::~AccessCatalogueConversion() = default;

QString AccessCatalogueConversion::text(const QString &property) const
{
    const TranslationRow *row = LanguageTables::accessImport().find(Component, property);
    // A missing row gives an empty text.
    return row ? row->text(m_language) : QString();
}

bool AccessCatalogueConversion::confirm(int language)
{
    // Kept for tell, so converted and failed speak the language chosen here; before any confirm it
    // is 1.
    m_language = language;
    const QStringList titles = buttonTitles(language);
    MessageRequest request;
    request.caption = text(QStringLiteral("Caption"));
    request.text = text(QStringLiteral("Question"));
    request.type = DialogType::Confirmation;
    request.buttons = {MessageButton::Yes, MessageButton::No};
    request.titles = titles.mid(0, 2);
    request.defaultIndex = 0;
    request.soundIndex = 0;
    // Any answer but Yes, closing the box included, counts as a refusal.
    return prompter().prompt(request) == MessageButton::Yes;
}

void AccessCatalogueConversion::convert(uSettings::PairId id, const QString &accessFile, const QString &target)
{
    // The report is passed by reference and accumulates over every database converted.
    AccessImport::importDatabase(id, accessFile, target, m_report);
}

void AccessCatalogueConversion::converted(const QStringList &keptOriginals)
{
    if (m_report.skipped.isEmpty())
        return;
    QStringList values;
    for (const AccessImport::SkippedValue &value : std::as_const(m_report.skipped))
        values << text(QStringLiteral("SkippedPicture")).arg(value.key).arg(value.problem.in(m_language));
    // The skipped lines, joined by carriage returns, fill %1 and the kept originals, joined by
    // commas, fill %2.
    tell(DialogType::Warning, text(QStringLiteral("Skipped")).arg(values.join(QLatin1Char('\r')), keptOriginals.join(QStringLiteral(", "))));
}

void AccessCatalogueConversion::failed(const QString &reason)
{
    tell(DialogType::Error, text(QStringLiteral("Failed")).arg(reason));
}

void AccessCatalogueConversion::tell(DialogType type, const QString &message)
{
    MessageRequest request;
    request.caption = text(QStringLiteral("Caption"));
    request.text = message;
    request.type = type;
    request.buttons = {MessageButton::Ok};
    // Index 2 is the OK title.
    request.titles = buttonTitles(m_language).mid(2, 1);
    request.defaultIndex = 0;
    prompter().prompt(request);
}

MessagePrompter &AccessCatalogueConversion::prompter()
{
    // Made only when a catalogue needs converting: most starts never ask.
    if (!m_prompter) {
        m_dialog = std::make_unique<MessageDialogPrompter>();
        // Owned by m_dialog, so it lives as long as this object.
        m_prompter = m_dialog.get();
    }
    return *m_prompter;
}
