#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

// The program's art and sounds, embedded in the library quindrelo_art.
//
// Every picture is drawn as SVG (resources/art) on a pixel grid, so it is crisp at its natural
// size and at whole multiples of it; it is rendered with QSvgRenderer at the requested size and
// device pixel ratio, and the result is cached. Pictures whose small sizes need their own
// drawing (the television) carry several sources; the one drawn for the nearest size is used.
// Rendered pictures have a transparent background.
//
// Picture names (natural size in logical pixels):
//   "TV_LED"            96 x 96  flat-screen television; program icon (own drawings at 16 and 32)
//   "LEVEL_1".."LEVEL_5" 92 x 23  satisfaction gauge, knob a face, red/unhappy .. green/happy
//   "SEPARATOR"        243 x 30  black ornamental scroll on a light grey ground (About window)
//   "EMBLEM_SAVED"      16 x 16  change emblem, grey: no unsaved changes
//   "EMBLEM_UNSAVED"    16 x 16  change emblem, red: the current series has unsaved changes
//   "EXIT"              16 x 16  exit arrow leaving a door (File > Exit)
//   "INFO"              16 x 16  information glyph of the help buttons
//   "GRIP"              16 x 16  size grip of the status bar's right corner
//   "NAV_FIRST", "NAV_PRIOR", "NAV_NEXT", "NAV_LAST"   16 x 16  record navigator buttons
//   "FLAG_PT", "FLAG_DE", "FLAG_EN", "FLAG_ES", "FLAG_FR", "FLAG_IT"   16 x 16  language flags
//
// All functions are for the user-interface thread and need a QGuiApplication.
namespace Art {

// The 13 button glyphs, by their index in the data module's bitmap list.
enum class Glyph {
    New = 0,
    Save = 1,
    Cancel = 2,
    Delete = 3,
    AddText = 4,
    ChangeText = 5,
    DeleteText = 6,
    AddPicture = 7,
    ChangePicture = 8,
    DeletePicture = 9,
    SortAs = 10,
    Reload = 11,
    Sort = 12,
};
inline constexpr int GlyphCount = 13;
inline constexpr int GlyphSize = 16;

// A 16 x 16 glyph (logical pixels) at device pixel ratio `dpr`; `enabled` false gives the
// disabled look (see disabledImage). Null for an index outside 0..12.
QPixmap glyph(Glyph index, bool enabled = true, qreal dpr = 1.0);
QPixmap glyph(int index, bool enabled = true, qreal dpr = 1.0);

// The glyph as the bitmap list holds it: 32 x 16, the normal glyph at the left and the
// disabled one at the right; "sort" (12) is a single 16 x 16 image.
QPixmap glyphStrip(Glyph index);

// The glyph as an icon at any size, with its own disabled look for QIcon::Disabled.
QIcon glyphIcon(Glyph index);

// A picture by name (see the list above). An empty `size` gives the natural size; another
// size scales the drawing into it, keeping its proportions, centred. Null for an unknown name.
QPixmap picture(const QString &name, QSize size = {}, qreal dpr = 1.0);

// The natural size of a picture; invalid for an unknown name.
QSize pictureSize(const QString &name);

// Every picture name, in the order of the list above.
QStringList pictureNames();

// A picture as an icon at any size (QIcon::Disabled gives the disabled look). Null for an
// unknown name.
QIcon icon(const QString &name);

// The picture composed onto white as a 24-bit image (QImage::Format_RGB888), as the program's
// bitmap resources are kept; for code that wants the bitmap rather than the transparent picture.
QImage bitmap(const QString &name);

// "LEVEL_1".."LEVEL_5" for level 1..5; null for any other level.
QPixmap levelPicture(int level, qreal dpr = 1.0);

// The flag of a language, numbered 1 Portuguese, 2 German, 3 English (United Kingdom),
// 4 Spanish, 5 French, 6 Italian; QIcon::Disabled gives a faded copy. Null outside 1..6.
QIcon flag(int language);

// The picture name of a language's flag ("FLAG_PT" ..); empty outside 1..6.
QString flagName(int language);

// The program icon (the television) for windows: crisp from 16 to 256 pixels.
QIcon appIcon();

// The disabled look of the glyphs and icons: greyscale with its contrast softened, lightened
// and faded, so the shape stays legible but clearly inactive.
QImage disabledImage(const QImage &image);

// The faded copy of a flag shown while a language command is disabled: colours kept but
// washed out, and half transparent.
QImage fadedImage(const QImage &image);

// The three message-box sounds (16-bit PCM WAV), for QSoundEffect::setSource.
enum class Sound {
    Question = 0,    // soft rising chime: every question of the program's commands
    Warning = 1,     // lower, mellow falling pair
    Information = 2, // bright ding: the update question
};
inline constexpr int SoundCount = 3;

// "qrc:/quindrelo/sounds/....wav"; invalid for an index outside 0..2.
QUrl sound(int index);
QUrl sound(Sound which);

// The resource path of a sound (":/quindrelo/sounds/....wav"), for QFile; empty outside 0..2.
QString soundPath(int index);

} // namespace Art
