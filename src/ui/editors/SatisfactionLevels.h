#pragma once

#include <QString>
#include <QStringList>

// The five satisfaction levels and the bands of percentages that make them.
namespace SatisfactionLevels {

inline constexpr int Minimum = 5;
inline constexpr int Maximum = 100;
inline constexpr int Step = 5;
inline constexpr int Count = 5;

struct Band
{
    int lowest;
    int highest;
};

// Level 1..5 covers these values, both bounds included.
inline constexpr Band Bands[Count] = {{5, 20}, {21, 40}, {41, 60}, {61, 80}, {81, 100}};

// The level (1..5) of a percentage; 0 outside 5..100, where no level is shown.
int levelOf(int value);

// The message-table index of a level's name (1 "Very Poor" .. 5 "Great").
int nameIndex(int level);

// The legend: for each level its range prefix ("05 .. 20 --> ") followed directly by its name,
// the five lines joined by a single carriage return. `names` holds the names of levels 1..5.
QString legend(const QStringList &names);

} // namespace SatisfactionLevels
