#pragma once

#include "lang/LanguageDispatcher.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <stdexcept>

// The interface texts of one window in the six languages, as read from a table file.
//
// File format (UTF-8, LF line ends, one row a line, cells separated by one TAB):
//
//   component<TAB>property<TAB>Portuguese<TAB>German<TAB>English<TAB>Spanish<TAB>French<TAB>Italian
//   ActionSave<TAB>Caption<TAB>Guardar<TAB>Speichern<TAB>Save<TAB>Guardar<TAB>Enregistrer<TAB>Salva
//
// - The first line that is not blank or a comment is that header, spelled exactly as above.
// - Lines starting with '#' are comments; blank lines are skipped.
// - component is the Qt objectName of the target (or the window's own name); property says what
//   the row sets, and its spelling alone decides the row's kind:
//     Caption                      caption: text, title or window title of the component
//     Hint                         hint: "tool tip|status-bar text"
//     Font.Name, Font.Size         font: face name or point size of the component's font
//     Name[i]                      one entry of the string list Name (Strings[0], ButtonTitles[3])
//     Name[i].Path                 a property of item i of a collection (Columns[0].Title.Caption)
//     anything else (CapSelectAll) another text property of the component
// - The entries of one string list stand on consecutive index rows Name[0], Name[1], ... (in
//   order, without gaps); together they form one list row. A language whose entries are all
//   empty has an empty cell for that list.
// - A cell is taken as written: no trimming. Escapes: \t TAB, \r CR, \n LF, \s space (for a cell
//   that ends in a blank at the end of a line, where editors would strip it), \\ backslash.
//   Raw CR characters are refused, so a file saved with CRLF line ends is reported, not misread.
// - An empty cell leaves the property as the previous language set it; there is no fall-back.
//
// Rows are kept in file order; a component/property pair may appear only once.

// A malformed table: the message names the source and line ("main_window.tsv:12: ...").
class TranslationTableError : public std::runtime_error
{
public:
    explicit TranslationTableError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct TranslationRow
{
    enum class Kind { Caption, Hint, Font, List, Item, Property };

    QString component;
    QString property; // as written; for a list row the list's name without index ("Strings")
    Kind kind = Kind::Property;
    QString source;   // file the row came from
    int line = 0;     // its line (the first entry's line for a list row)

    // cells[language - 1]: one text for a plain row, the list's entries for a list row;
    // an empty QStringList is an empty cell.
    std::array<QStringList, LanguageDispatcher::LanguageCount> cells;

    bool isEmpty(int language) const { return cell(language).isEmpty(); }
    // The text of a plain row's cell (empty when the cell is).
    QString text(int language) const { return cell(language).value(0); }
    // The entries of a list row's cell (empty when the cell is).
    QStringList list(int language) const { return cell(language); }
    // "component.property", the name the row goes by in messages.
    QString name() const { return component + QLatin1Char('.') + property; }

private:
    QStringList cell(int language) const;
};

class TranslationTable
{
public:
    TranslationTable() = default;

    // Parse a table; throws TranslationTableError naming `source` and the line of the fault.
    static TranslationTable fromUtf8(const QByteArray &data, const QString &source);
    // Read and parse a file (also ":/..." resources); throws TranslationTableError.
    static TranslationTable fromFile(const QString &path);

    // Append the rows of another table (the message table joins its window's table this way);
    // a row both tables hold throws TranslationTableError.
    void merge(const TranslationTable &other);

    const QList<TranslationRow> &rows() const { return m_rows; }
    // The row for component/property (a list row by its name without index), or nullptr.
    const TranslationRow *find(const QString &component, const QString &property) const;

private:
    QList<TranslationRow> m_rows;
};
