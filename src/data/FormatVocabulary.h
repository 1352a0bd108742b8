#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// The video formats a new catalogue offers (formatos, ID order as CatalogueSchema writes them),
// named in each interface language. The stored names stay as they were written; only what the
// window shows follows the language.
namespace FormatVocabulary {

// The built-in names of language 1..6 in ID order; empty outside 1..6.
QStringList names(int language);

// How a stored format name shows in `language`: a built-in name of any language becomes the
// name at its place in `language`; a name the user added is shown as typed.
QString shown(const QString &stored, int language);

// The format names a catalogue stores (table formatos of forgen), by ID. Throws UserError when
// they cannot be read.
QHash<qint64, QString> storedNames(const QSqlDatabase &forgen);

} // namespace FormatVocabulary
