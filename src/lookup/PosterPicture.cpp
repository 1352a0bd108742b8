#include "lookup/PosterPicture.h"

#include "lookup/ShowRecord.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace lookup {

namespace {

// Whether an encoded picture ends as its format says a whole file ends. Decoders show a JPEG cut
// short as far as it goes, grey below, and call that a success.
bool endsWhole(const QByteArray &encoded, const QByteArray &format)
{
    if (format == "jpeg" || format == "jpg")
        return encoded.endsWith("\xFF\xD9");
    if (format == "png")
        return encoded.endsWith(QByteArray("IEND\xAE\x42\x60\x82", 8));
    return true;
}

} // namespace

QByteArray posterBitmap(const QByteArray &encoded, QSize box)
{
    if (encoded.size() > LargestPosterBytes)
        throw LookupError(ProgramText("LookupPosterTooLarge", {ProgramText::number(LargestPosterBytes / 1024)}));
    QBuffer input;
    input.setData(encoded);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        throw LookupError(ProgramText("LookupPosterUnreadable", {ProgramText::verbatim(reader.errorString())}));
    if (size.width() > LargestPosterSide || size.height() > LargestPosterSide)
        throw LookupError(ProgramText("LookupPosterTooLarge", {ProgramText::number(LargestPosterBytes / 1024)}));
    // The header's size is checked above; the limit also holds whatever the decoder meets later.
    reader.setAllocationLimit(int(qint64(LargestPosterSide) * LargestPosterSide * 4 / (1024 * 1024)) + 1);
    QImage image;
    if (!endsWhole(encoded, reader.format()))
        throw LookupError(ProgramText("LookupPosterCutShort"));
    if (!reader.read(&image) || image.isNull())
        throw LookupError(ProgramText("LookupPosterUnreadable", {ProgramText::verbatim(reader.errorString())}));
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGB888);
    QByteArray bitmap;
    QBuffer output(&bitmap);
    output.open(QIODevice::WriteOnly);
    if (!image.save(&output, "BMP"))
        throw LookupError(ProgramText("LookupPosterUnreadable", {ProgramText::verbatim(QStringLiteral("BMP"))}));
    return bitmap;
}

} // namespace lookup
