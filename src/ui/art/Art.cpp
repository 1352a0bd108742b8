/*
 * Serves pictures, glyphs, flags and sounds from the application's resources. A static catalogue
 * maps each name to a natural size and one or more SVG drawings made for different widths.
 * Rendering picks the drawing suited to the target width, scales it to fit, centres it, optionally
 * greys or fades it, and caches the pixmap by name, pixel size, device pixel ratio and look. SVG
 * renderers are kept one per path. Icons use an engine that goes through the same cache for every
 * size asked for.
 */
#include "ui/art/Art.h"

#include <QColor>
#include <QCoreApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Art {
namespace {

// One drawing of a picture, made for `designSize` device pixels (its width).
struct Source
{
    // Widths are in device pixels, and each entry lists its sources narrowest first, which
    // bestSource relies on.
    int designWidth;
    const char *path;
};

struct Entry
{
    const char *name;
    // The natural size, used when no size is asked for and as the aspect ratio whenever the
    // picture is scaled.
    QSize size;
    std::vector<Source> sources; // by ascending design width
};

const std::vector<Entry> &catalogue()
{
    // A function-local static built on first use and alive until exit, which is why icon engines
    // can hold references to its entries.
    static const std::vector<Entry> entries = {
        {"TV_LED", {96, 96},
         {{16, ":/quindrelo/art/pictures/tv-led-16.svg"},
          {32, ":/quindrelo/art/pictures/tv-led-32.svg"},
          {96, ":/quindrelo/art/pictures/tv-led.svg"}}},
        {"LEVEL_1", {92, 23}, {{92, ":/quindrelo/art/pictures/level-1.svg"}}},
        {"LEVEL_2", {92, 23}, {{92, ":/quindrelo/art/pictures/level-2.svg"}}},
        {"LEVEL_3", {92, 23}, {{92, ":/quindrelo/art/pictures/level-3.svg"}}},
        {"LEVEL_4", {92, 23}, {{92, ":/quindrelo/art/pictures/level-4.svg"}}},
        {"LEVEL_5", {92, 23}, {{92, ":/quindrelo/art/pictures/level-5.svg"}}},
        {"SEPARATOR", {243, 30}, {{243, ":/quindrelo/art/pictures/separator.svg"}}},
        {"EMBLEM_SAVED", {16, 16}, {{16, ":/quindrelo/art/icons/emblem-saved.svg"}}},
        {"EMBLEM_UNSAVED", {16, 16}, {{16, ":/quindrelo/art/icons/emblem-unsaved.svg"}}},
        {"EXIT", {16, 16}, {{16, ":/quindrelo/art/icons/exit.svg"}}},
        {"INFO", {16, 16}, {{16, ":/quindrelo/art/icons/info.svg"}}},
        {"LOOKUP", {16, 16}, {{16, ":/quindrelo/art/icons/lookup.svg"}}},
        {"GRIP", {16, 16}, {{16, ":/quindrelo/art/icons/grip.svg"}}},
        {"NAV_FIRST", {16, 16}, {{16, ":/quindrelo/art/icons/nav-first.svg"}}},
        {"NAV_PRIOR", {16, 16}, {{16, ":/quindrelo/art/icons/nav-prior.svg"}}},
        {"NAV_NEXT", {16, 16}, {{16, ":/quindrelo/art/icons/nav-next.svg"}}},
        {"NAV_LAST", {16, 16}, {{16, ":/quindrelo/art/icons/nav-last.svg"}}},
        {"FLAG_PT", {16, 16}, {{16, ":/quindrelo/art/flags/pt.svg"}}},
        {"FLAG_DE", {16, 16}, {{16, ":/quindrelo/art/flags/de.svg"}}},
        {"FLAG_EN", {16, 16}, {{16, ":/quindrelo/art/flags/gb.svg"}}},
        {"FLAG_ES", {16, 16}, {{16, ":/quindrelo/art/flags/es.svg"}}},
        {"FLAG_FR", {16, 16}, {{16, ":/quindrelo/art/flags/fr.svg"}}},
        {"FLAG_IT", {16, 16}, {{16, ":/quindrelo/art/flags/it.svg"}}},
        // The glyphs; reached through glyph(), not listed by pictureNames().
        {"GLYPH_0", {16, 16}, {{16, ":/quindrelo/art/glyphs/new.svg"}}},
        {"GLYPH_1", {16, 16}, {{16, ":/quindrelo/art/glyphs/save.svg"}}},
        {"GLYPH_2", {16, 16}, {{16, ":/quindrelo/art/glyphs/cancel.svg"}}},
        {"GLYPH_3", {16, 16}, {{16, ":/quindrelo/art/glyphs/delete.svg"}}},
        {"GLYPH_4", {16, 16}, {{16, ":/quindrelo/art/glyphs/add-text.svg"}}},
        {"GLYPH_5", {16, 16}, {{16, ":/quindrelo/art/glyphs/change-text.svg"}}},
        {"GLYPH_6", {16, 16}, {{16, ":/quindrelo/art/glyphs/delete-text.svg"}}},
        {"GLYPH_7", {16, 16}, {{16, ":/quindrelo/art/glyphs/add-picture.svg"}}},
        {"GLYPH_8", {16, 16}, {{16, ":/quindrelo/art/glyphs/change-picture.svg"}}},
        {"GLYPH_9", {16, 16}, {{16, ":/quindrelo/art/glyphs/delete-picture.svg"}}},
        {"GLYPH_10", {16, 16}, {{16, ":/quindrelo/art/glyphs/sort-as.svg"}}},
        {"GLYPH_11", {16, 16}, {{16, ":/quindrelo/art/glyphs/reload.svg"}}},
        {"GLYPH_12", {16, 16}, {{16, ":/quindrelo/art/glyphs/sort.svg"}}},
    };
    return entries;
}

// A linear search with exact, case-sensitive comparison; an unknown name gives null.
const Entry *findEntry(const QString &name)
{
    for (const Entry &e : catalogue())
        if (name == QLatin1String(e.name))
            return &e;
    return nullptr;
}

// The drawing made for the smallest design width that is at least `pixelWidth`; the largest
// when none is that big.
const Source &bestSource(const Entry &entry, int pixelWidth)
{
    // Example: TV_LED asked for 24 pixels gets its 32 drawing; asked for 100 it gets the 96 one,
    // the last.
    for (const Source &s : entry.sources)
        if (s.designWidth >= pixelWidth)
            return s;
    return entry.sources.back();
}

QSvgRenderer *renderer(const char *path)
{
    // Renderers are shared by path and kept for the rest of the run, so each file is parsed once.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const QString key = QString::fromLatin1(path);
    auto it = renderers.find(key);
    // A path that cannot be loaded still gets an entry; renderImage checks isValid and leaves the
    // image transparent.
    if (it == renderers.end())
        it = renderers.insert(key, std::make_shared<QSvgRenderer>(key));
    return it.value().get();
}

enum class Look { Normal, Disabled, Faded };

// Renders the entry into an image of `pixels` device pixels, the drawing scaled to fit and
// centred; the image carries no device pixel ratio.
QImage renderImage(const Entry &entry, QSize pixels, Look look)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An empty size returns before any scale is worked out.
    if (pixels.isEmpty())
        return image;
    const QSizeF natural = entry.size;
    // Example: a LEVEL entry (92×23) into 46×46 gives scale min(0.5, 2) = 0.5, so it is drawn
    // 46×11.5 and placed 17.25 pixels down.
    const qreal scale = std::min(pixels.width() / natural.width(), pixels.height() / natural.height());
    const QSizeF drawn = natural * scale;
    const QRectF target(QPointF((pixels.width() - drawn.width()) / 2.0, (pixels.height() - drawn.height()) / 2.0),
                        drawn);
    // The drawing is chosen by the rounded drawn width, so TV_LED drawn 24 wide uses its 32
    // source.
    QSvgRenderer *svg = renderer(bestSource(entry, qRound(drawn.width())).path);
    if (svg->isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        svg->render(&painter, target);
    }
    switch (look) {
    case Look::Normal:
        return image;
    case Look::Disabled:
        return disabledImage(image);
    case Look::Faded:
        return fadedImage(image);
    }
    return image;
}

QHash<QString, QPixmap> &pixmapCache()
{
    static QHash<QString, QPixmap> cache;
    return cache;
}

// Pixmaps must not outlive the application object: the cache is emptied as it goes.
void clearPixmapCache()
{
    pixmapCache().clear();
}

// Rendered pictures by name, device size and look.
QPixmap cachedPixmap(const Entry &entry, QSize logical, qreal dpr, Look look)
{
    // The post routine is registered once, on the first cache use, and runs when the application
    // object is destroyed.
    static const bool cleared = [] {
        qAddPostRoutine(clearPixmapCache);
        return true;
    }();
    Q_UNUSED(cleared);
    QHash<QString, QPixmap> &cache = pixmapCache();
    // A zero or negative ratio is treated as 1.
    if (dpr <= 0)
        dpr = 1.0;
    const QSize pixels(qRound(logical.width() * dpr), qRound(logical.height() * dpr));
    // Example key: TV_LED at 16×16 logical, ratio 2, normal look gives "TV_LED|32x32|2|0".
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(QLatin1String(entry.name))
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(dpr)
                            .arg(int(look));
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();
    QPixmap pixmap = QPixmap::fromImage(renderImage(entry, pixels, look));
    // Rendered at device size and tagged with the ratio, so it paints at the logical size asked
    // for.
    pixmap.setDevicePixelRatio(dpr);
    cache.insert(key, pixmap);
    return pixmap;
}

// An icon that draws its picture afresh for every size it is asked for (through the cache).
class ArtIconEngine : public QIconEngine
{
public:
    ArtIconEngine(const Entry &entry, Look disabledLook) : m_entry(entry), m_disabledLook(disabledLook) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // Any mode other than Disabled, Active or Selected for example, draws the normal look.
        return cachedPixmap(m_entry, size, 1.0, mode == QIcon::Disabled ? m_disabledLook : Look::Normal);
    }

    // QIcon passes the size in device pixels already multiplied by `scale`.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The size is already in device pixels, so rendering at ratio 1 and then tagging with
        // `scale` gives a pixmap of logical size size / scale.
        QPixmap pixmap = this->pixmap(size, mode, state);
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // A painter without a device is treated as ratio 1.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QSize pixels(qRound(rect.width() * dpr), qRound(rect.height() * dpr));
        painter->drawPixmap(rect, scaledPixmap(pixels, mode, state, dpr));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // Example: a LEVEL entry asked for 46×46 reports 46×11, since the integer scaling drops
        // the fraction.
        return m_entry.size.scaled(size, Qt::KeepAspectRatio);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // Example for TV_LED: 16×16, 32×32 and 96×96 from its sources, plus 192×192 as twice its
        // natural size.
        QList<QSize> sizes;
        for (const Source &s : m_entry.sources)
            sizes << m_entry.size.scaled(QSize(s.designWidth, s.designWidth), Qt::KeepAspectRatio);
        if (!sizes.contains(m_entry.size * 2))
            sizes << m_entry.size * 2;
        return sizes;
    }

    QString key() const override { return QStringLiteral("quindrelo-art"); }
    QIconEngine *clone() const override { return new ArtIconEngine(m_entry, m_disabledLook); }

private:
    const Entry &m_entry;
    Look m_disabledLook;
};

// Indexed by Sound value; soundPath checks the range before reading it.
const char *const soundFiles[SoundCount] = {"question.wav", "warning.wav", "information.wav"};
// flagName maps language 1 to the first entry here, language 6 to the last.
const char *const flagNames[6] = {"FLAG_PT", "FLAG_DE", "FLAG_EN", "FLAG_ES", "FLAG_FR", "FLAG_IT"};

const Entry *glyphEntry(int index)
{
    if (index < 0 || index >= GlyphCount)
        return nullptr;
    // Glyph n is found under the name GLYPH_n, so every index below GlyphCount needs a catalogue
    // entry of that name.
    return findEntry(QStringLiteral("GLYPH_%1").arg(index));
}

} // namespace

QPixmap glyph(int index, bool enabled, qreal dpr)
{
    const Entry *e = glyphEntry(index);
    if (!e)
        return {};
    // Glyphs are drawn at their natural size; a disabled glyph uses the greyed look.
    return cachedPixmap(*e, e->size, dpr, enabled ? Look::Normal : Look::Disabled);
}

QPixmap glyph(Glyph index, bool enabled, qreal dpr)
{
    return glyph(int(index), enabled, dpr);
}

QPixmap glyphStrip(Glyph index)
{
    const QPixmap normal = glyph(index, true);
    if (normal.isNull())
        return {};
    // The Sort glyph is returned alone, without a disabled half.
    if (index == Glyph::Sort)
        return normal;
    // Normal glyph on the left half, disabled glyph on the right, each GlyphSize wide.
    QPixmap strip(2 * GlyphSize, GlyphSize);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.drawPixmap(0, 0, normal);
    painter.drawPixmap(GlyphSize, 0, glyph(index, false));
    return strip;
}

QIcon glyphIcon(Glyph index)
{
    const Entry *e = glyphEntry(int(index));
    return e ? QIcon(new ArtIconEngine(*e, Look::Disabled)) : QIcon();
}

QPixmap picture(const QString &name, QSize size, qreal dpr)
{
    const Entry *e = findEntry(name);
    if (!e)
        return {};
    // An empty size means the natural size.
    return cachedPixmap(*e, size.isEmpty() ? e->size : size, dpr, Look::Normal);
}

QSize pictureSize(const QString &name)
{
    const Entry *e = findEntry(name);
    return e ? e->size : QSize();
}

QStringList pictureNames()
{
    QStringList names;
    for (const Entry &e : catalogue())
        if (!QLatin1String(e.name).startsWith(QLatin1String("GLYPH_")))
            names << QLatin1String(e.name);
    return names;
}

QIcon icon(const QString &name)
{
    const Entry *e = findEntry(name);
    if (!e)
        return {};
    const bool isFlag = name.startsWith(QLatin1String("FLAG_"));
    // Flags fade when disabled instead of turning grey.
    return QIcon(new ArtIconEngine(*e, isFlag ? Look::Faded : Look::Disabled));
}

QImage bitmap(const QString &name)
{
    const QPixmap pix = picture(name);
    if (pix.isNull())
        return {};
    // Transparency is flattened onto white in a 24-bit image at the picture's natural size.
    QImage image(pix.size(), QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, pix);
    painter.end();
    return image;
}

QPixmap levelPicture(int level, qreal dpr)
{
    // Levels outside 1 to 5 give an empty pixmap.
    if (level < 1 || level > 5)
        return {};
    return picture(QStringLiteral("LEVEL_%1").arg(level), {}, dpr);
}

QString flagName(int language)
{
    if (language < 1 || language > 6)
        return {};
    return QLatin1String(flagNames[language - 1]);
}

QIcon flag(int language)
{
    const QString name = flagName(language);
    return name.isEmpty() ? QIcon() : icon(name);
}

QIcon appIcon()
{
    return icon(QStringLiteral("TV_LED"));
}

namespace {

// Applies `map` to every visible pixel (unpremultiplied ARGB) of a copy of the image.
template<typename Map>
QImage mapPixels(const QImage &source, Map map)
{
    // Works on unpremultiplied ARGB so `map` sees true colours. Fully transparent pixels are left
    // untouched.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0)
                line[x] = map(line[x]);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

double lightness(QRgb p)
{
    // The weights sum to 1, so the result runs from 0 to 1: white gives 1.0 and pure red 0.299.
    return (0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)) / 255.0;
}

} // namespace

QImage disabledImage(const QImage &source)
{
    // Perceived lightness, its range compressed into the light half: dark outlines become mid
    // grey, light fills near white, so the drawing keeps its shape; then faded a little.
    return mapPixels(source, [](QRgb p) {
        // Black becomes grey 104 and white 240; an opaque pixel's alpha 255 becomes 199.
        const int grey = int(std::lround(104 + 136 * lightness(p)));
        return qRgba(grey, grey, grey, int(std::lround(qAlpha(p) * 0.78)));
    });
}

QImage fadedImage(const QImage &source)
{
    // Half way to grey, then a third of the way to white, and about half transparent.
    return mapPixels(source, [](QRgb p) {
        // Example: pure red has lum ≈ 76.2. Red becomes 195, green and blue 110 each, and alpha
        // 255 becomes 140.
        const double lum = 255.0 * lightness(p);
        auto wash = [lum](int c) {
            const double half = (c + lum) / 2.0;
            return int(std::lround(half + (255.0 - half) / 3.0));
        };
        return qRgba(wash(qRed(p)), wash(qGreen(p)), wash(qBlue(p)), int(std::lround(qAlpha(p) * 0.55)));
    });
}

QString soundPath(int index)
{
    if (index < 0 || index >= SoundCount)
        return {};
    return QStringLiteral(":/quindrelo/sounds/") + QLatin1String(soundFiles[index]);
}

QUrl sound(int index)
{
    const QString path = soundPath(index);
    // The resource path ":/…" prefixed with "qrc" gives a qrc URL; an out-of-range index gives an
    // empty URL.
    return path.isEmpty() ? QUrl() : QUrl(QStringLiteral("qrc") + path);
}

QUrl sound(Sound which)
{
    return sound(int(which));
}

} // namespace Art
