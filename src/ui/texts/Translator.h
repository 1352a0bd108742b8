#pragma once

#include "lang/TranslationTable.h"
#include "lang/TranslationTarget.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class LanguageDispatcher;

// A hint is "short part|long part": the short part is the tool tip, the long part the
// status-bar text. Without "|" the whole hint is both. Either part may be empty.
struct HintParts
{
    QString toolTip;
    QString statusTip;
};
HintParts splitHint(const QString &hint);

// Applies a window's table to the window whenever the dispatcher's language changes.
//
// A row's component is found as root->findChild<QObject *>(component), or is the root itself when
// the component equals the root's objectName or its class name (the window rows are written with
// the window's design name, which the window keeps as its objectName: "TdlgMainMenu", "TAbout").
// Names must be unique within the window.
// After TranslationTarget::applyTranslation declines, the standard handling is:
//
//   Caption   QAction::setText, QMenu::setTitle, QLabel::setText, QAbstractButton::setText,
//             QGroupBox::setTitle, the window title of a top-level widget, else a writable
//             "text" property.
//   Hint      split at "|" (splitHint) into setToolTip and setStatusTip of a QAction or QWidget.
//   Font.Name the family of the object's "font" property (QWidget, QAction, or any QObject with
//             a QFont property "font"); the face is made available first (FontFaces::families).
//   Font.Size the point size of that font (a whole number).
//   Name[i]   (string lists) QComboBox and QListWidget "Items": the items are replaced, the
//             current row kept when it still exists; otherwise a writable QStringList property
//             named Name or name (lower-case first letter: "ButtonTitles" or "buttonTitles").
//   Item      "Columns[i].Title.Caption" of a QAbstractItemView: its model's horizontal header
//             data of column i (the model must accept setHeaderData).
//   Property  a writable property named as in the table or with a lower-case first letter
//             ("CapSelectAll" or "capSelectAll"), or a dynamic property the object already has.
//
// Building a window:
//
//   MainWindow::MainWindow(LanguageDispatcher *dispatcher)
//   {
//       setObjectName(QStringLiteral("TdlgMainMenu"));
//       ... create the actions, menus, labels, grid, ... each with its objectName ...
//       m_messages = new StringHolder(LanguageTables::mainWindow(), QStringLiteral("JvStrHolder.Strings"),
//                                     dispatcher, this);
//       m_siLang = new Translator(this, LanguageTables::mainWindow(), dispatcher);  // last
//   }
//
// The constructor applies the dispatcher's active language at once (so create the translator
// after the components), and the translator follows languageChanged() from then on; it is a
// child of root. A window's tests should assert unappliedRows() is empty after construction and
// after a switch, which proves every row of the table reaches a component.
class Translator : public QObject
{
    Q_OBJECT

public:
    Translator(QObject *root, const TranslationTable &table, LanguageDispatcher *dispatcher);

    // Apply language 1..6 to the root now (other values are ignored). Rows with an empty cell
    // for that language are left alone.
    void apply(int language);

    // The language last applied (0 before any).
    int language() const { return m_language; }

    // The rows of the last application that found no component, or whose component could not
    // take the property: "lblFoo.Caption (main_window.tsv:12): no component lblFoo".
    QStringList unappliedRows() const { return m_unapplied; }

    const TranslationTable &table() const { return m_table; }

signals:
    void languageApplied(int language);

private:
    QObject *findComponent(const QString &name) const;
    bool applyRow(QObject *target, const TranslationRow &row, int language) const;

    QPointer<QObject> m_root;
    TranslationTable m_table;
    int m_language = 0;
    QStringList m_unapplied;
};
