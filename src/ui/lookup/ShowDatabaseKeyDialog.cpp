/*
 * Builds the dialog for the show database key and moves the key between the box and the settings
 * file at m_settingsPath. The constructor lays out an explanation whose links open in the browser,
 * the key box, a problem line and OK/Cancel, with their texts set by a Translator, then reads the
 * stored key into the box. save writes the box's text back and accepts only when no UserError was
 * thrown. Both failures go to showProblem, so the dialog stays open and says why.
 */
#include "ui/lookup/ShowDatabaseKeyDialog.h"

#include "app/SettingsFile.h"
#include "app/UserError.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "ui/texts/Translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ShowDatabaseKeyDialog::ShowDatabaseKeyDialog(const QString &settingsPath, LanguageDispatcher *dispatcher, QWidget *parent)
    : QDialog(parent)
    , m_settingsPath(settingsPath)
    , m_dispatcher(dispatcher)
{
    setObjectName(QStringLiteral("TShowDatabaseKey"));
    resize(520, 220);
    auto *column = new QVBoxLayout(this);
    auto *lblExplain = new QLabel(this);
    lblExplain->setObjectName(QStringLiteral("lblExplain"));
    lblExplain->setWordWrap(true);
    lblExplain->setTextFormat(Qt::RichText);
    lblExplain->setOpenExternalLinks(true);
    column->addWidget(lblExplain);

    auto *keyRow = new QHBoxLayout;
    auto *lblKey = new QLabel(this);
    lblKey->setObjectName(QStringLiteral("lblKey"));
    edKey = new QLineEdit(this);
    edKey->setObjectName(QStringLiteral("edKey"));
    edKey->setMaxLength(128);
    // The label's shortcut moves focus to the key box.
    lblKey->setBuddy(edKey);
    keyRow->addWidget(lblKey);
    keyRow->addWidget(edKey, 1);
    column->addLayout(keyRow);

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->setStyleSheet(QStringLiteral("color: #b00000;"));
    column->addWidget(lblProblem);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    auto *btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Pressing Enter in the key box presses OK, so it runs save rather than closing the dialog.
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    column->addLayout(buttons);

    auto *siLang = new Translator(this, LanguageTables::showDatabaseKey(), dispatcher);
    siLang->setObjectName(QStringLiteral("siLang"));
    // OK runs save instead of accept, so the dialog closes only once the key is stored.
    connect(btnOk, &QPushButton::clicked, this, &ShowDatabaseKeyDialog::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A settings file that cannot be read leaves the box empty and shows the reason, rather than
    // failing to open the dialog.
    try {
        edKey->setText(showDatabaseKey(m_settingsPath));
    } catch (const UserError &error) {
        showProblem(error);
    }
}

void ShowDatabaseKeyDialog::save()
{
    try {
        setShowDatabaseKey(m_settingsPath, edKey->text());
    } catch (const UserError &error) {
        showProblem(error);
        // The dialog stays open with the typed key kept, so the user can correct it or cancel.
        return;
    }
    accept();
}

void ShowDatabaseKeyDialog::showProblem(const UserError &error)
{
    // Without a dispatcher, the text is given in Portuguese.
    lblProblem->setText(error.text().in(m_dispatcher ? m_dispatcher->ActiveLanguage() : int(LanguageDispatcher::Portuguese)));
}
