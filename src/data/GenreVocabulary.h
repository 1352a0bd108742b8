#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The twenty genres in their fixed order (ID 1 to 20 of generos), named in each interface
// language as the message table names them (entries 27 to 46), and the rewriting of a stored
// genre text from one language into another.
namespace GenreVocabulary {

inline constexpr int Count = 20;

// The twenty names of language 1..6 in ID order; empty outside 1..6.
QStringList names(int language);

// The language whose twenty names are exactly `stored` (the nome_genero of ID 1 to 20, in that
// order); none when no language has those names. The six lists differ, so at most one matches.
std::optional<int> recognise(const QStringList &stored);

// How a stored genre name shows in `language`: a name of any language becomes the name at its
// place in `language`; a name typed in by hand is shown as stored.
QString shown(const QString &stored, int language);

// Rewrites genre texts (names joined by ",") name by name: a name of the old language becomes
// the name at the same position of the new one; anything else (a name typed in by hand, an empty
// text) is kept as it is.
class Translation
{
public:
    Translation(int fromLanguage, int toLanguage);
    Translation(const QStringList &fromNames, const QStringList &toNames);

    QString apply(const QString &text) const;
    const QStringList &newNames() const { return m_newNames; }

private:
    QHash<QString, QString> m_byOldName;
    QStringList m_newNames;
};

} // namespace GenreVocabulary
