#include "ui/editors/SatisfactionLevels.h"

#include "lang/MessageIndex.h"

namespace {

// The legend's range prefixes: the first range is written with a leading zero, each prefix
// ends in one blank.
const char *const RangePrefixes[SatisfactionLevels::Count] = {
    "05 .. 20 --> ", "21 .. 40 --> ", "41 .. 60 --> ", "61 .. 80 --> ", "81 .. 100 --> "};

} // namespace

int SatisfactionLevels::levelOf(int value)
{
    for (int level = 1; level <= Count; ++level) {
        const Band &band = Bands[level - 1];
        if (value >= band.lowest && value <= band.highest)
            return level;
    }
    return 0;
}

int SatisfactionLevels::nameIndex(int level)
{
    return MessageIndex::VeryPoor + level - 1;
}

QString SatisfactionLevels::legend(const QStringList &names)
{
    QStringList lines;
    for (int level = 1; level <= Count; ++level)
        lines << QLatin1String(RangePrefixes[level - 1]) + names.value(level - 1);
    return lines.join(QLatin1Char('\r'));
}
