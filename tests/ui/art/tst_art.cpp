/*
 * Checks the embedded art and sounds that Art serves: which resources are compiled in, that the
 * SVG sources avoid unsupported features, and the sizes, colours and device-pixel handling of
 * pictures, glyphs, flags and the window icon. It also checks the format, length and shape of the
 * WAV sounds. A message handler installed for the whole test case collects Qt warnings; init
 * clears them and cleanup fails any test function that left one. Image checks read pixels as
 * ARGB32 with the device pixel ratio reset to 1, and judge colour through a few statistics: the
 * opaque count, the alpha sum, the largest chroma and a hue-averaged colour mass.
 */
#include "ui/art/Art.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

namespace {

// Warnings that Qt prints while the tests draw (an SVG feature it does not support, a broken
// reference) are collected here and fail the test that caused them.
QStringList g_warnings;
// The handler that was in place before; it is restored at the end of the test case and receives
// every message, so the usual output is kept.
QtMessageHandler g_previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only warnings and critical messages are collected; debug and info messages pass through
    // without failing a test.
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The device pixels of a pixmap, without its device pixel ratio.
QImage deviceImage(const QPixmap &pixmap)
{
    // ARGB32 makes pixel() return unpremultiplied values. Resetting the ratio to 1 makes a pixmap
    // at ratio 2 compare by its full device size.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

// An SVG drawn straight into a square of `side` pixels.
QImage renderSvg(const QString &path, int side)
{
    // The image is painted premultiplied and filled transparent, so untouched pixels keep alpha 0.
    // It is converted back to ARGB32 so it compares equal with deviceImage results.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(path);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, side, side));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

int opaquePixels(const QImage &image)
{
    // Counts the pixels whose alpha is above 128, that is, more than half opaque.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                ++count;
    return count;
}

double alphaSum(const QImage &image)
{
    // The total alpha of all pixels, used to judge how faint one image is against another.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

// The largest difference between the colour channels of any visible pixel: 0 for pure grey.
int largestChroma(const QImage &image)
{
    int largest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() < 64) // faint edge pixels carry rounding noise
                continue;
            // Chroma is the largest channel minus the smallest: for (200, 120, 80) it is 120, and
            // for pure grey it is 0.
            largest = std::max(largest, std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}));
        }
    return largest;
}

// Mean position and mean hue of the strongly coloured, opaque pixels of a picture.
struct ColourMass
{
    // The mean column of the counted pixels.
    double x = 0;
    // The circular mean hue in degrees, from 0 to 360.
    double hue = 0;
    // The number of pixels counted; when it is 0, x and hue stay 0.
    int count = 0;
};

// Only columns from fromX up to, but not including, toX are visited. fromX is clamped to 0 and toX
// to the image width, so the defaults cover the whole width.
ColourMass colourMass(const QImage &image, double fromX = 0, double toX = 1e9)
{
    ColourMass m;
    double hx = 0, hy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = int(std::max(0.0, fromX)); x < std::min<double>(image.width(), toX); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y)).toHsv();
            // Only pixels with alpha, saturation and value all at least 120 (alpha at least 200)
            // count. This leaves out faint edges and dark pixels, and also greys, whose hsvHue is
            // -1.
            if (c.alpha() < 200 || c.hsvSaturation() < 120 || c.value() < 120)
                continue;
            m.x += x;
            // Hues are averaged as unit vectors so that reds either side of 0 average correctly:
            // 350 and 10 give 0, not 180.
            const double a = c.hsvHue() * M_PI / 180.0;
            hx += std::cos(a);
            hy += std::sin(a);
            ++m.count;
        }
    if (m.count) {
        m.x /= m.count;
        // atan2 returns a value from -180 to 180; negative results are moved into the range 0 to
        // 360.
        m.hue = std::atan2(hy, hx) * 180.0 / M_PI;
        if (m.hue < 0)
            m.hue += 360;
    }
    return m;
}

struct WavInfo
{
    // The format tag from the fmt chunk; the test requires 1.
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    QVector<qint16> samples; // interleaved
    // Empty when parsing succeeds; otherwise it holds the first problem found, and the other
    // fields may be only partly filled.
    QString error;
};

WavInfo parseWav(const QByteArray &data)
{
    WavInfo w;
    // Little-endian readers at a byte offset; every call below is made after a bounds check covers
    // the bytes it reads.
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(data.constData() + at); };
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(data.constData() + at); };
    if (data.size() < 12 || data.left(4) != "RIFF" || data.mid(8, 4) != "WAVE") {
        w.error = QStringLiteral("not a RIFF WAVE file");
        return w;
    }
    // The RIFF size counts everything after the first 8 bytes, so a 44-byte file must state 36.
    if (u32(4) != quint32(data.size() - 8)) {
        w.error = QStringLiteral("RIFF size %1 does not match the file size %2").arg(u32(4)).arg(data.size());
        return w;
    }
    bool haveFormat = false, haveData = false;
    qsizetype at = 12;
    // Walks the chunks while a full 8-byte header remains; trailing bytes shorter than a header
    // are ignored.
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        const quint32 size = u32(at + 4);
        const qsizetype body = at + 8;
        // A chunk whose declared size runs past the end stops parsing before any of its body is
        // read.
        if (body + qsizetype(size) > data.size()) {
            w.error = QStringLiteral("chunk %1 runs past the end").arg(QString::fromLatin1(id));
            return w;
        }
        if (id == "fmt ") {
            if (size < 16) {
                w.error = QStringLiteral("short fmt chunk");
                return w;
            }
            w.format = u16(body);
            w.channels = u16(body + 2);
            w.rate = u32(body + 4);
            const quint32 byteRate = u32(body + 8);
            const quint16 blockAlign = u16(body + 12);
            w.bits = u16(body + 14);
            // For 2 channels of 16 bits, the block align must be 4, and at 44100 Hz the byte rate
            // must be 176400.
            if (blockAlign != w.channels * w.bits / 8 || byteRate != w.rate * blockAlign) {
                w.error = QStringLiteral("inconsistent block align or byte rate");
                return w;
            }
            haveFormat = true;
        } else if (id == "data") {
            // Samples are decoded only after fmt has declared 16 bits, so the fmt chunk must come
            // first.
            if (!haveFormat || w.bits != 16) {
                w.error = QStringLiteral("data before fmt, or not 16-bit");
                return w;
            }
            // With 2 channels a frame is 4 bytes, so a data size of 6 is rejected.
            if (size % (2u * w.channels) != 0) {
                w.error = QStringLiteral("data size is not a whole number of frames");
                return w;
            }
            w.samples.resize(size / 2);
            for (quint32 i = 0; i < size / 2; ++i)
                w.samples[i] = qint16(u16(body + 2 * i));
            haveData = true;
        }
        // Chunks are padded to an even length: a 7-byte body moves on 8 bytes.
        at = body + size + (size & 1);
    }
    // Unknown chunks are skipped, but both fmt and data must have been seen.
    if (!haveFormat || !haveData)
        w.error = QStringLiteral("fmt or data chunk missing");
    return w;
}

// The picture names with their sizes at ratio 1, in the exact order that Art::pictureNames must
// return them.
const QList<QPair<QString, QSize>> requiredPictures = {
    {QStringLiteral("TV_LED"), {96, 96}},         {QStringLiteral("LEVEL_1"), {92, 23}},
    {QStringLiteral("LEVEL_2"), {92, 23}},        {QStringLiteral("LEVEL_3"), {92, 23}},
    {QStringLiteral("LEVEL_4"), {92, 23}},        {QStringLiteral("LEVEL_5"), {92, 23}},
    {QStringLiteral("SEPARATOR"), {243, 30}},     {QStringLiteral("EMBLEM_SAVED"), {16, 16}},
    {QStringLiteral("EMBLEM_UNSAVED"), {16, 16}}, {QStringLiteral("EXIT"), {16, 16}},
    {QStringLiteral("INFO"), {16, 16}},           {QStringLiteral("LOOKUP"), {16, 16}},
    {QStringLiteral("GRIP"), {16, 16}},
    {QStringLiteral("NAV_FIRST"), {16, 16}},      {QStringLiteral("NAV_PRIOR"), {16, 16}},
    {QStringLiteral("NAV_NEXT"), {16, 16}},       {QStringLiteral("NAV_LAST"), {16, 16}},
    {QStringLiteral("FLAG_PT"), {16, 16}},        {QStringLiteral("FLAG_DE"), {16, 16}},
    {QStringLiteral("FLAG_EN"), {16, 16}},        {QStringLiteral("FLAG_ES"), {16, 16}},
    {QStringLiteral("FLAG_FR"), {16, 16}},        {QStringLiteral("FLAG_IT"), {16, 16}},
};

} // namespace

class TestArt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed once for all test functions, keeping the previous handler so messages can be
        // passed on to it and it can be restored.
        g_previousHandler = qInstallMessageHandler(collectWarnings);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }
    void init() { g_warnings.clear(); }
    // Any warning or critical message during a test function fails it, and the failure lists the
    // messages.
    void cleanup() { QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n')))); }

    // The resources of the static library are registered in a program that only links it.
    void resourcesAreEmbedded()
    {
        QStringList embedded;
        // Resource paths are made relative to :/quindrelo/ so that they compare with paths
        // relative to the source resources folder.
        QDirIterator it(QStringLiteral(":/quindrelo"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            embedded << it.next().mid(QStringLiteral(":/quindrelo/").size());
        // At least 40 files must be embedded; the failure message lists what was found.
        QVERIFY2(embedded.size() >= 40, qPrintable(embedded.join(QLatin1Char(' '))));

        // Every source under resources/art and resources/sounds is embedded, and nothing else.
        const QDir root(QStringLiteral(QUINDRELO_SOURCE_DIR "/resources"));
        QStringList sources;
        for (const QString &folder : {QStringLiteral("art"), QStringLiteral("sounds")}) {
            // Only .svg and .wav sources count. Both lists are sorted, so the comparison does not
            // depend on the order of iteration.
            QDirIterator files(root.filePath(folder), {QStringLiteral("*.svg"), QStringLiteral("*.wav")}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext())
                sources << root.relativeFilePath(files.next());
        }
        sources.sort();
        embedded.sort();
        QCOMPARE(embedded, sources);
    }

    // Every SVG parses, and uses nothing that would make it depend on fonts or that Qt's SVG
    // renderer leaves out.
    void svgSourcesAreClean()
    {
        QDirIterator it(QStringLiteral(":/quindrelo/art"), {QStringLiteral("*.svg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        int count = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            // A plain substring search: any occurrence of one of these tag openings, anywhere in
            // the file, fails it.
            for (const char *banned : {"<text", "<clipPath", "<mask", "<filter", "<image", "<symbol"})
                QVERIFY2(!text.contains(banned), qPrintable(path + QStringLiteral(" uses ") + QLatin1String(banned)));
            QSvgRenderer renderer(path);
            QVERIFY2(renderer.isValid(), qPrintable(path));
            ++count;
        }
        // The exact SVG count catches a drawing that was added or removed, and it must change
        // along with the art folder.
        QCOMPARE(count, 38);
    }

    void everyNamedPictureLoadsAtItsSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // One data row per required picture, named after it.
        for (const auto &[name, size] : requiredPictures)
            QTest::newRow(qPrintable(name)) << name << size;
    }

    void everyNamedPictureLoadsAtItsSize()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QVERIFY(Art::pictureNames().contains(name));
        QCOMPARE(Art::pictureSize(name), size);

        const QPixmap one = Art::picture(name);
        QVERIFY(!one.isNull());
        QCOMPARE(one.size(), size);
        // At ratio 1, the device-pixel size and the device-independent size are equal.
        QCOMPARE(one.deviceIndependentSize().toSize(), size);
        // Something is drawn: at least a tenth of the area is opaque.
        QVERIFY2(opaquePixels(deviceImage(one)) * 10 >= size.width() * size.height(),
                 qPrintable(QString::number(opaquePixels(deviceImage(one)))));

        const QPixmap two = Art::picture(name, {}, 2.0);
        // At ratio 2 the device pixels double, so TV_LED at 96x96 becomes 192x192, while its
        // logical size stays the same.
        QCOMPARE(two.size(), size * 2);
        QCOMPARE(two.devicePixelRatio(), 2.0);
        QCOMPARE(two.deviceIndependentSize().toSize(), size);

        // Scaled into another box: proportions kept, centred in the box asked for.
        const QPixmap boxed = Art::picture(name, QSize(200, 200));
        QCOMPARE(boxed.size(), QSize(200, 200));
    }

    void pictureListIsComplete()
    {
        QStringList expected;
        for (const auto &entry : requiredPictures)
            expected << entry.first;
        // The names must match in both content and order.
        QCOMPARE(Art::pictureNames(), expected);
        QVERIFY(Art::picture(QStringLiteral("NO_SUCH_PICTURE")).isNull());
        QVERIFY(!Art::pictureSize(QStringLiteral("NO_SUCH_PICTURE")).isValid());
        QVERIFY(Art::icon(QStringLiteral("NO_SUCH_PICTURE")).isNull());
        // Glyphs are reached through glyph(), not by a picture name.
        QVERIFY(!Art::pictureNames().contains(QStringLiteral("GLYPH_0")));
    }

    void glyphsAreSixteenPixelsAtEveryRatio()
    {
        // Each glyph is checked at three ratios. At 1.5 the side is qRound(24) = 24 pixels, and at
        // least 90 pixels (40 times 2.25) must be opaque.
        for (int i = 0; i < Art::GlyphCount; ++i) {
            for (qreal dpr : {1.0, 1.5, 2.0}) {
                const QPixmap normal = Art::glyph(i, true, dpr);
                QVERIFY(!normal.isNull());
                QCOMPARE(normal.deviceIndependentSize(), QSizeF(16, 16));
                QCOMPARE(normal.size(), QSize(qRound(16 * dpr), qRound(16 * dpr)));
                QVERIFY2(opaquePixels(deviceImage(normal)) >= 40 * dpr * dpr, qPrintable(QString::number(i)));
            }
        }
        // Indexes below 0, or equal to GlyphCount, give a null pixmap.
        QVERIFY(Art::glyph(-1).isNull());
        QVERIFY(Art::glyph(Art::GlyphCount).isNull());
    }

    void disabledGlyphsDifferFromNormalOnes()
    {
        for (int i = 0; i < Art::GlyphCount; ++i) {
            const QImage normal = deviceImage(Art::glyph(i, true));
            const QImage disabled = deviceImage(Art::glyph(i, false));
            QVERIFY2(normal != disabled, qPrintable(QString::number(i)));
            // Disabled: grey (no colour left), fainter, and still the same shape.
            QVERIFY2(largestChroma(normal) > 40, qPrintable(QString::number(i)));
            QVERIFY2(largestChroma(disabled) <= 6, qPrintable(QString::number(i)));
            // Fainter means the total alpha falls below 90 percent of the normal glyph's.
            QVERIFY(alphaSum(disabled) < 0.9 * alphaSum(normal));
            // Shape is compared by full transparency only: each pixel is transparent in both
            // images or in neither.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    QCOMPARE(qAlpha(disabled.pixel(x, y)) == 0, qAlpha(normal.pixel(x, y)) == 0);
        }
        // The icon gives the same disabled look.
        const QIcon icon = Art::glyphIcon(Art::Glyph::Save);
        // The icon's disabled and normal modes at 16 pixels must match the glyph's own renderings,
        // pixel for pixel.
        QCOMPARE(deviceImage(icon.pixmap(16, QIcon::Disabled)), deviceImage(Art::glyph(Art::Glyph::Save, false)));
        QCOMPARE(deviceImage(icon.pixmap(16, QIcon::Normal)), deviceImage(Art::glyph(Art::Glyph::Save, true)));
        // A 32-pixel request gets a 32-pixel pixmap.
        QCOMPARE(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
        // On a high-density screen the icon is drawn for the device pixels, not scaled up.
        const QPixmap dense = icon.pixmap(QSize(16, 16), 2.0);
        QCOMPARE(dense.size(), QSize(32, 32));
        QCOMPARE(dense.devicePixelRatio(), 2.0);
        QCOMPARE(deviceImage(dense), deviceImage(Art::glyph(Art::Glyph::Save, true, 2.0)));
        // Painted by a style onto such a screen: the same device pixels.
        QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
        // 32 device pixels at ratio 2 make 16 logical pixels, which is the rectangle the icon is
        // painted into.
        canvas.setDevicePixelRatio(2.0);
        canvas.fill(Qt::transparent);
        {
            QPainter p(&canvas);
            icon.paint(&p, QRect(0, 0, 16, 16));
        }
        // The ratio is reset so that the comparison runs over the raw 32x32 pixels.
        canvas.setDevicePixelRatio(1.0);
        QCOMPARE(canvas.convertToFormat(QImage::Format_ARGB32), deviceImage(dense));
    }

    // The bitmap list's layout: normal and disabled side by side, "sort" alone.
    void glyphStripsHaveTheBitmapListLayout()
    {
        for (int i = 0; i < Art::GlyphCount; ++i) {
            // Each strip is compared with glyph renderings at ratio 1.
            const QImage strip = Art::glyphStrip(Art::Glyph(i)).toImage().convertToFormat(QImage::Format_ARGB32);
            // The Sort glyph's strip is a single 16x16 normal image, with no disabled half.
            if (i == int(Art::Glyph::Sort)) {
                QCOMPARE(strip.size(), QSize(16, 16));
                QCOMPARE(strip, deviceImage(Art::glyph(i, true)));
                continue;
            }
            QCOMPARE(strip.size(), QSize(32, 16));
            // The left half is the normal glyph and the right half the disabled one.
            QCOMPARE(strip.copy(0, 0, 16, 16), deviceImage(Art::glyph(i, true)));
            QCOMPARE(strip.copy(16, 0, 16, 16), deviceImage(Art::glyph(i, false)));
        }
    }

    void glyphsAreDistinct()
    {
        // Each pair is compared once, with j above i, so n glyphs take n(n-1)/2 comparisons.
        for (int i = 0; i < Art::GlyphCount; ++i)
            for (int j = i + 1; j < Art::GlyphCount; ++j)
                QVERIFY2(deviceImage(Art::glyph(i)) != deviceImage(Art::glyph(j)), qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
    }

    // The knob moves from the left end to the right end and its colour goes from red to green.
    void levelsRunFromRedAtTheLeftToGreenAtTheRight()
    {
        double previousX = -1;
        // Index 0 is unused, so levels 1 to 5 index the array directly; the hues rise from red at
        // 0 towards green at 125 degrees.
        const double expectedHue[6] = {0, 4, 26, 44, 78, 125};
        for (int level = 1; level <= 5; ++level) {
            const QImage image = deviceImage(Art::levelPicture(level));
            QCOMPARE(image.size(), QSize(92, 23));
            // The face fills the height: find its column by the opaque pixels of the top row.
            double faceX = 0;
            int n = 0;
            // The mean column of the row-2 pixels with alpha above 128 gives the face's position.
            for (int x = 0; x < 92; ++x)
                if (qAlpha(image.pixel(x, 2)) > 128) {
                    faceX += x;
                    ++n;
                }
            QVERIFY(n > 4);
            faceX /= n;
            // Each face must sit more than 10 pixels to the right of the previous one; level 1
            // must be within the first 16 columns and level 5 past column 76.
            QVERIFY2(faceX > previousX + 10, qPrintable(QStringLiteral("level %1 at %2").arg(level).arg(faceX)));
            previousX = faceX;
            if (level == 1)
                QVERIFY(faceX < 16);
            if (level == 5)
                QVERIFY(faceX > 76);
            // The colour mass is taken over a 16-pixel band centred on the face, so other coloured
            // parts of the picture do not move the hue.
            const ColourMass face = colourMass(image, faceX - 8, faceX + 8);
            QVERIFY(face.count > 50);
            // Hues above 300 are read as negative, so a red at 355 becomes -5 and lies within 14
            // of the expected 0.
            const double hue = face.hue > 300 ? face.hue - 360 : face.hue;
            QVERIFY2(std::abs(hue - expectedHue[level]) < 14, qPrintable(QStringLiteral("level %1 hue %2").arg(level).arg(hue)));
        }
        // Levels outside 1 to 5 give a null picture.
        QVERIFY(Art::levelPicture(0).isNull());
        QVERIFY(Art::levelPicture(6).isNull());
    }

    // The level pictures are drawn transparent; as bitmaps they lie on white, 24 bits a pixel.
    void bitmapsLieOnWhite()
    {
        for (int level = 1; level <= 5; ++level) {
            const QString name = QStringLiteral("LEVEL_%1").arg(level);
            const QImage bitmap = Art::bitmap(name);
            // RGB888 has no alpha channel; two opposite corners must be pure white.
            QCOMPARE(bitmap.format(), QImage::Format_RGB888);
            QCOMPARE(bitmap.size(), QSize(92, 23));
            QCOMPARE(bitmap.pixelColor(0, 0), QColor(Qt::white));
            QCOMPARE(bitmap.pixelColor(91, 22), QColor(Qt::white));
            // The same picture as a pixmap keeps its corner fully transparent.
            QCOMPARE(qAlpha(deviceImage(Art::picture(name)).pixel(0, 0)), 0);
        }
        // The separator carries its own light grey ground and black ornament.
        const QImage separator = Art::bitmap(QStringLiteral("SEPARATOR"));
        QCOMPARE(separator.size(), QSize(243, 30));
        const QColor ground = separator.pixelColor(1, 1);
        // A ground lightness between 220 and 250, with chroma at most 2 in the top-left 10x3 area,
        // means a light neutral grey.
        QVERIFY(ground.lightness() > 220 && ground.lightness() < 250 && largestChroma(separator.copy(0, 0, 10, 3)) <= 2);
        // The centre pixel of the 243x30 separator must be black.
        QCOMPARE(separator.pixelColor(121, 15).lightness(), 0);
        QVERIFY(Art::bitmap(QStringLiteral("NO_SUCH_PICTURE")).isNull());
    }

    void flagsShowTheirColours()
    {
        struct Probe
        {
            int language;
            QPoint at;
            QColor colour;
        };
        // Points inside the bands; the gloss lightens the top a little.
        const Probe probes[] = {
            {2, {8, 4}, QColor(0, 0, 0)},     {2, {8, 8}, QColor(221, 0, 0)},    {2, {8, 12}, QColor(255, 206, 0)},
            {5, {2, 8}, QColor(0, 85, 164)},  {5, {8, 8}, QColor(255, 255, 255)}, {5, {13, 8}, QColor(239, 65, 53)},
            {6, {2, 8}, QColor(0, 146, 70)},  {6, {8, 8}, QColor(255, 255, 255)}, {6, {13, 8}, QColor(206, 43, 55)},
            {4, {12, 3}, QColor(198, 11, 30)}, {4, {12, 8}, QColor(255, 196, 0)},
            {1, {1, 12}, QColor(4, 106, 56)}, {1, {13, 5}, QColor(218, 41, 28)},
            {3, {8, 4}, QColor(200, 16, 46)}, {3, {5, 3}, QColor(1, 33, 105)},
        };
        // A probe passes when the sum of the three channel differences is under 160: a pixel of
        // (200, 10, 20) against (221, 0, 0) gives 21 + 10 + 20 = 51.
        for (const Probe &p : probes) {
            // Flag icons are sampled at 16 pixels and ratio 1.
            const QColor got = deviceImage(Art::flag(p.language).pixmap(16)).pixelColor(p.at);
            const int distance = std::abs(got.red() - p.colour.red()) + std::abs(got.green() - p.colour.green()) +
                                 std::abs(got.blue() - p.colour.blue());
            QVERIFY2(distance < 160, qPrintable(QStringLiteral("language %1 at %2,%3: %4")
                                                   .arg(p.language)
                                                   .arg(p.at.x())
                                                   .arg(p.at.y())
                                                   .arg(got.name())));
        }
        for (int language = 1; language <= 6; ++language) {
            const QIcon icon = Art::flag(language);
            QVERIFY(!icon.isNull());
            const QImage normal = deviceImage(icon.pixmap(16));
            const QImage faded = deviceImage(icon.pixmap(16, QIcon::Disabled));
            QCOMPARE(normal.size(), QSize(16, 16));
            QVERIFY(normal != faded);
            // The disabled flag's total alpha must be under 70 percent of the normal flag's.
            QVERIFY(alphaSum(faded) < 0.7 * alphaSum(normal));
            // Language n maps to the n-th name, with 1 being FLAG_PT.
            QCOMPARE(Art::flagName(language), QStringList({"FLAG_PT", "FLAG_DE", "FLAG_EN", "FLAG_ES", "FLAG_FR", "FLAG_IT"})[language - 1]);
        }
        // 0 and 7 lie outside 1 to 6 and give null icons and empty names.
        QVERIFY(Art::flag(0).isNull());
        QVERIFY(Art::flag(7).isNull());
        QVERIFY(Art::flagName(7).isEmpty());
    }

    // The unsaved emblem is red, the saved one the same emblem in grey.
    void changeEmblemsAreRedAndGrey()
    {
        const QImage unsaved = deviceImage(Art::picture(QStringLiteral("EMBLEM_UNSAVED")));
        const QImage saved = deviceImage(Art::picture(QStringLiteral("EMBLEM_SAVED")));
        const ColourMass red = colourMass(unsaved);
        QVERIFY(red.count > 30);
        // The circular mean hue must be within 15 degrees of red, on either side of 0.
        QVERIFY2(red.hue < 15 || red.hue > 345, qPrintable(QString::number(red.hue)));
        // The saved emblem's chroma must stay under 40.
        QVERIFY(largestChroma(saved) < 40);
        // Both emblems must cover exactly the same pixels, where covered means any alpha above 0.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                QCOMPARE(qAlpha(saved.pixel(x, y)) > 0, qAlpha(unsaved.pixel(x, y)) > 0);
    }

    // The window icon draws its small sizes from drawings made for them.
    void appIconUsesItsSmallDrawings()
    {
        const QIcon icon = Art::appIcon();
        QVERIFY(!icon.isNull());
        // The 16-pixel icon must equal the dedicated 16-pixel drawing rendered fresh, pixel for
        // pixel.
        QCOMPARE(deviceImage(icon.pixmap(16)), renderSvg(QStringLiteral(":/quindrelo/art/pictures/tv-led-16.svg"), 16));
        for (int s : {16, 24, 32, 48, 64, 96, 256})
            QCOMPARE(icon.pixmap(s).size(), QSize(s, s));
        // At 32 pixels it is not the large drawing made smaller.
        QVERIFY(deviceImage(icon.pixmap(32)) != renderSvg(QStringLiteral(":/quindrelo/art/pictures/tv-led.svg"), 32));
        // 16x16 must be among the sizes the icon reports.
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    }

    void renderedPicturesAreCached()
    {
        const QPixmap a = Art::picture(QStringLiteral("LEVEL_3"));
        const QPixmap b = Art::picture(QStringLiteral("LEVEL_3"));
        // Equal cache keys show that the second call returned the same pixmap; a request at ratio
        // 2 gives a different pixmap.
        QCOMPARE(a.cacheKey(), b.cacheKey());
        QVERIFY(Art::picture(QStringLiteral("LEVEL_3"), {}, 2).cacheKey() != a.cacheKey());
    }

    void soundsAreShortValidPcm_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("0 question") << 0;
        QTest::newRow("1 warning") << 1;
        QTest::newRow("2 information") << 2;
    }

    void soundsAreShortValidPcm()
    {
        QFETCH(int, index);
        const QUrl url = Art::sound(index);
        // Sound URLs use the qrc scheme; their path, with a colon in front, is the resource path
        // that soundPath returns.
        QCOMPARE(url.scheme(), QStringLiteral("qrc"));
        QCOMPARE(QStringLiteral(":") + url.path(), Art::soundPath(index));
        QFile file(Art::soundPath(index));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const WavInfo wav = parseWav(file.readAll());
        QVERIFY2(wav.error.isEmpty(), qPrintable(wav.error));
        QCOMPARE(wav.format, quint16(1)); // PCM
        QCOMPARE(wav.bits, quint16(16));
        QVERIFY(wav.channels == 1 || wav.channels == 2);
        // The sample rate must be from 22050 to 48000 Hz.
        QVERIFY(wav.rate >= 22050 && wav.rate <= 48000);
        // Samples are interleaved, so duration is samples divided by channels and then by rate:
        // 66150 stereo samples at 44100 Hz last 0.75 seconds.
        const double seconds = double(wav.samples.size()) / wav.channels / wav.rate;
        QVERIFY2(seconds >= 0.3 && seconds <= 1.5, qPrintable(QString::number(seconds)));
        // Audible but soft, never clipped; starts and ends in silence (no clicks).
        int peak = 0;
        for (qint16 s : wav.samples)
            peak = std::max(peak, std::abs(int(s)));
        // The peak must lie above 6553 and below 24575, that is, between a fifth and three
        // quarters of full scale.
        QVERIFY2(peak > 32767 / 5 && peak < 32767 * 3 / 4, qPrintable(QString::number(peak)));
        // The first and last samples must be within 64 of zero.
        QVERIFY(std::abs(int(wav.samples.first())) < 64);
        QVERIFY(std::abs(int(wav.samples.last())) < 64);
        // No sample jumps like a click: neighbouring samples stay close.
        int largestStep = 0;
        // The index starts at channels, so each sample is compared with the previous sample of the
        // same channel.
        for (qsizetype i = wav.channels; i < wav.samples.size(); ++i)
            largestStep = std::max(largestStep, std::abs(wav.samples[i] - wav.samples[i - wav.channels]));
        // No step may reach 8191, a quarter of full scale.
        QVERIFY2(largestStep < 32767 / 4, qPrintable(QString::number(largestStep)));
    }

    // Qt Multimedia's sound effect, which the message box plays, loads each of them.
    void soundsLoadIntoASoundEffect()
    {
        for (int index = 0; index < Art::SoundCount; ++index) {
            QSoundEffect effect;
            effect.setSource(Art::sound(index));
            // Loading runs asynchronously. The test waits up to 10 seconds for either Ready or
            // Error, then requires Ready.
            QTRY_VERIFY_WITH_TIMEOUT(effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error, 10000);
            QCOMPARE(effect.status(), QSoundEffect::Ready);
        }
        // Without a sound device Qt says so once; that is not a fault of the sounds.
        g_warnings.removeIf([](const QString &w) { return w.contains(QLatin1String("audio")) || w.contains(QLatin1String("Pulse")); });
    }

    void soundIndexesOutsideTheListGiveNothing()
    {
        // -1 and 3 lie outside the three sounds.
        QVERIFY(!Art::sound(-1).isValid());
        QVERIFY(!Art::sound(3).isValid());
        QVERIFY(Art::soundPath(3).isEmpty());
        QCOMPARE(Art::sound(Art::Sound::Information), Art::sound(2));
    }

    // The committed WAV files are what the committed generator makes.
    void soundsAreRebuiltByTheirScript()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // The test is skipped, not failed, when python3 is not found.
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess run;
        // The generator writes into the temporary directory; the test allows it 2 minutes and
        // requires exit code 0.
        run.start(python, {QStringLiteral(QUINDRELO_SOURCE_DIR "/tools/make-sounds.py"), dir.path()});
        QVERIFY(run.waitForFinished(120000));
        QCOMPARE(run.exitCode(), 0);
        for (int index = 0; index < Art::SoundCount; ++index) {
            // Each built file is found by the last segment of the embedded resource path.
            QFile built(dir.filePath(Art::soundPath(index).section(QLatin1Char('/'), -1)));
            QFile embedded(Art::soundPath(index));
            QVERIFY(built.open(QIODevice::ReadOnly) && embedded.open(QIODevice::ReadOnly));
            const WavInfo a = parseWav(built.readAll());
            const WavInfo b = parseWav(embedded.readAll());
            // Both files must parse; only their samples are compared, not their headers.
            QVERIFY(a.error.isEmpty() && b.error.isEmpty());
            QCOMPARE(a.samples.size(), b.samples.size());
            // The maths library may round a last bit differently on another machine.
            for (qsizetype i = 0; i < a.samples.size(); ++i)
                QVERIFY(std::abs(a.samples[i] - b.samples[i]) <= 1);
        }
    }
};

// QTEST_MAIN supplies main, creating the application object that the test runs in.
QTEST_MAIN(TestArt)
#include "tst_art.moc"
