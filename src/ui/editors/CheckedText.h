#pragma once

#include <QString>
#include <QStringList>

// The text of a drop-down check list: the names of its ticked items joined by a comma without
// blanks, in the order in which they were ticked. Names are compared exactly, case included.
namespace CheckedText {

inline constexpr QChar Separator = u',';

// The text's comma-separated parts; none for an empty text.
QStringList parts(const QString &text);

// `text` with `name` appended, after a comma when the text is not empty; unchanged when one of
// its parts already is `name`.
QString withName(const QString &text, const QString &name);

// `text` without its first part equal to `name` and one comma beside it; unchanged when no
// part is `name`.
QString withoutName(const QString &text, const QString &name);

// `names` joined into a text.
QString join(const QStringList &names);

} // namespace CheckedText
