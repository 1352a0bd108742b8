#pragma once

#include <QString>
#include <QStringList>

// Font faces named by the interface tables ("Tahoma", "Segoe UI", "Verdana", "Calibri",
// "MS Sans Serif") on a system that may not have them.
namespace FontFaces {

// The family list to give QFont::setFamilies() for `face`: the face itself first, then installed
// sans-serif faces of similar shape that render when the face is missing.
//
// When the system's font database lacks the face but a copy lies in one of the known font
// folders outside it (Debian's fonts-wine puts tahoma.ttf under
// /usr/share/wine/fonts), that copy is loaded as an application font first, so "Tahoma" renders
// as the real Tahoma. Loading happens once per face. Needs a QGuiApplication.
QStringList families(const QString &face);

// The folders searched for a face the font database lacks.
QStringList extraFontFolders();

} // namespace FontFaces
