#pragma once

#include "app/ProgramText.h"
#include "lookup/ShowRecord.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lookup {

// One column of a series as a show's record fills it. A null value: the record has nothing for it.
struct ProposedValue
{
    QString column;   // "nome_serie", "ano", "imagem"...
    QVariant value;   // as the column stores it: text, integer, bytes (BMP, RTF)
    ProgramText note; // what the user should know about it: a text cut short, genres left out
};

// What a show's record gives a series, column by column, in the catalogue's order: name,
// original name, genres, year, producer, seasons, episodes, duration, synopsis, picture.
struct ShowMapping
{
    QList<ProposedValue> values;
    QStringList unmappedGenres; // the record's genres with no counterpart in the vocabulary

    // The value for a column; null when the record has nothing for it.
    QVariant value(const QString &column) const;
    const ProposedValue *find(const QString &column) const;
};

// The columns a lookup fills, in the order of the merge.
const QStringList &filledColumns();
// The short names of those columns for the command line, in the same order: name, original,
// genres, year, producer, seasons, episodes, duration, synopsis, picture.
const QStringList &fieldNames();

// Whether a stored value counts as not filled in: NULL, an empty text, no bytes.
bool isEmptyValue(const QVariant &value);
// The columns of a mapping that a merge offers ticked: those the record has a value for whose
// current value (current[column]) is empty; with overwrite, every one the record has a value for.
QStringList columnsToFill(const ShowMapping &mapping, const QHash<QString, QVariant> &current, bool overwrite);

// The name of a show in language 1..6: its alternative title for a country of that language
// (Portugal then Brazil; Germany, Austria, Switzerland; Britain then the United States; Spain;
// France; Italy), else its own name.
QString nameInLanguage(const ShowRecord &record, int language);

// The aired regular episodes (specials left out, episodes not yet aired on `today` too) and the
// seasons that hold at least one of them.
struct EpisodeCount
{
    int seasons = 0;
    int episodes = 0;
};
EpisodeCount countEpisodes(const QList<EpisodeEntry> &episodes, const QDate &today);

// The whole mapping of a show's record with its details for language 1..6. poster: the BMP
// already made of the show's poster (posterBitmap), empty when there is none.
ShowMapping mapShow(const ShowRecord &record, int language, const QByteArray &poster, const QDate &today = QDate::currentDate());

} // namespace lookup
