#pragma once

#include "app/CatalogueConversion.h"
#include "data/access/AccessImport.h"

#include <memory>

class MessagePrompter;
enum class DialogType;

// The start's conversion of an earlier installation's catalogue: asks in the installation's
// language (Yes is the default button: nothing is lost either way), converts each database
// through the Access import, and tells what could not be brought over or why it failed.
class AccessCatalogueConversion : public CatalogueConversion
{
public:
    // prompter: where the boxes go, not owned; nullptr for the program's modal message box.
    explicit AccessCatalogueConversion(MessagePrompter *prompter = nullptr);
    ~AccessCatalogueConversion() override;

    bool confirm(int language) override;
    void convert(uSettings::PairId id, const QString &accessFile, const QString &target) override;
    void converted(const QStringList &keptOriginals) override;
    void failed(const QString &reason) override;

    const AccessImport::Report &report() const { return m_report; }

private:
    QString text(const QString &property) const;
    void tell(DialogType type, const QString &text);
    MessagePrompter &prompter();

    std::unique_ptr<MessagePrompter> m_dialog;
    MessagePrompter *m_prompter;
    int m_language = 1;
    AccessImport::Report m_report;
};
