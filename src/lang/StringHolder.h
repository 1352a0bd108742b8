#pragma once

#include "lang/TranslationTable.h"
#include "lang/TranslationTarget.h"

#include <QObject>
#include <QStringList>

class LanguageDispatcher;

// A window's message table: one string-list row of its table ("JvStrHolder.Strings" for the
// main window's 63 messages, the About window's one entry), read by index in the active
// language. It follows the dispatcher by itself; an empty cell keeps the previous language's
// list, as everywhere.
//
//   auto *messages = new StringHolder(LanguageTables::mainWindow(), QStringLiteral("JvStrHolder.Strings"),
//                                     dispatcher, this);
//   messages->at(MessageIndex::Attention)          // "Atenção" while Portuguese is active
//   messages->at(MessageIndex::FirstGenre, German) // any language, straight from the table
//
// Its objectName is the row's component ("JvStrHolder"). As a child of a window whose
// Translator applies the same table, it takes that row too (TranslationTarget), so the row is
// not reported as unapplied.
class StringHolder : public QObject, public TranslationTarget
{
    Q_OBJECT

public:
    // row: "component.ListName" of a list row of table; throws TranslationTableError when the
    // table has no such list row.
    StringHolder(const TranslationTable &table, const QString &row, LanguageDispatcher *dispatcher,
                 QObject *parent = nullptr);

    // Entry `index` in the active language; empty outside 0..count()-1.
    QString at(int index) const { return m_strings.value(index); }
    // Entry `index` in language 1..6 (empty when that language's cell is empty).
    QString at(int index, int language) const { return m_row.list(language).value(index); }

    QStringList strings() const { return m_strings; }
    // The language it follows (1..6), for texts of other tables shown beside its messages.
    int language() const { return m_language; }
    int count() const { return int(m_strings.size()); }

    bool applyTranslation(const QString &property, const QVariant &value) override;

signals:
    void stringsChanged();

private:
    void setStrings(const QStringList &strings);
    void follow(int language);

    TranslationRow m_row;
    QStringList m_strings;
    int m_language = LanguageDispatcher::Portuguese;
};
