#pragma once

#include <QByteArray>
#include <QSize>

namespace lookup {

// The most a poster may weigh as it comes (medium posters are tens of kilobytes) and the largest
// picture it may decode to: it comes from outside, so neither is taken on trust.
inline constexpr qint64 LargestPosterBytes = 2 * 1024 * 1024;
inline constexpr int LargestPosterSide = 4000;
// The detail panel's picture box at its designed size.
inline constexpr QSize PictureBoxSize(493, 310);

// An encoded poster (JPEG, PNG...) as the 24-bit BMP the picture column holds, scaled down to fit
// box when it is larger. Throws LookupError for a file too large, not a picture, cut short or too
// large once decoded.
QByteArray posterBitmap(const QByteArray &encoded, QSize box = PictureBoxSize);

} // namespace lookup
