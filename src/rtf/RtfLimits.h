#pragma once

#include <QtGlobal>

// A synopsis is a few pages of text. These bounds keep a file that only claims to be one (a
// single word of a million letters, millions of empty paragraphs) from holding the window for
// minutes: what is laid out on screen is bounded, and so is what can be stored or rewritten.
namespace rtf {

// The largest RTF file that is taken as a synopsis (added to a series, or rewritten by the
// command-line companion), in bytes.
inline constexpr qint64 LargestSynopsisFile = 4 << 20;
// The most paragraphs a synopsis may have to be stored or rewritten.
inline constexpr int MostSynopsisParagraphs = 100'000;

// What the synopsis box lays out of a stored synopsis; the rest is left out (never changed).
struct DisplayLimits
{
    int characters = 100'000;
    int paragraphs = 2'000;
    // A longer run without a space gets break opportunities every this many characters, so
    // that the line breaking (quadratic in a word's length) stays fast.
    int longestWord = 1'000;
};

} // namespace rtf
