#pragma once

#include "app/ProgramText.h"

#include <QByteArray>

// A picture as an earlier installation stored it: either the BMP file itself, or the BMP wrapped
// in the OLE object that Access makes when a picture is pasted or inserted from Paint (an Access
// object header with signature 0x1C15, then an OLE1 "PBrush" object whose native data is the BMP).
namespace StoredPicture {

enum class Form { Bitmap, WrappedBitmap, Unknown };

struct Reading
{
    Form form = Form::Unknown;
    QByteArray bitmap; // the BMP file, for Bitmap and WrappedBitmap
    ProgramText problem; // for Unknown: what the value is instead, in a few words
};

Reading read(const QByteArray &stored);

} // namespace StoredPicture
