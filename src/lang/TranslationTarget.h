#pragma once

#include <QString>
#include <QVariant>

// Implemented by a window's own widgets for the rows that plain Qt widgets have no place for:
// the grid's column titles, the status bar's panels, the navigator's button captions and hints,
// the message box's button titles, and so on.
//
//   class SeriesGrid : public QTableView, public TranslationTarget
//   {
//   public:
//       bool applyTranslation(const QString &property, const QVariant &value) override
//       {
//           // "Columns[2].Title.Caption"
//           ...; return true;
//       }
//   };
//
// The translator offers every row that names the component to applyTranslation first:
// - property is the row's property as the table writes it: "Caption", "Hint", "Font.Name",
//   "Columns[0].Title.Caption", "Panels[3].Text", "CapSelectAll"; for a string list its name
//   without index ("ButtonTitles", "ButtonCaptions", "ButtonHints", "Strings", "Items");
// - value is a QString, or a QStringList for a string list (the whole list, in order; list entries
//   that are hints keep their "|", see splitHint);
// - return true when the row is taken. false hands the row to the standard handling below, and
//   a row that nothing takes is reported by Translator::unappliedRows().
// Empty cells are never offered: the property keeps what the previous language set.
class TranslationTarget
{
public:
    virtual ~TranslationTarget() = default;
    virtual bool applyTranslation(const QString &property, const QVariant &value) = 0;
};
