// Renders every picture of the art library onto contact sheets, for looking at them:
//   sheet.png        every picture at 1x and at 2x, on light and on dark ground, and a mock
//                    tool bar, status bar and language menu
//   zoom-*.png       the 1x renderings magnified without smoothing, one square per pixel
// Usage: quindrelo_art_sheet [output-folder]   (default /tmp/quindrelo-art)
#include "ui/art/Art.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

namespace {

// Setting the device pixel ratio to 1 makes QPainter draw the image at its real pixel size, so a
// 2x rendering takes twice the room of its 1x twin on the sheet instead of being drawn back at the
// logical size.
QImage deviceImage(const QPixmap &pixmap)
{
    QImage image = pixmap.toImage();
    image.setDevicePixelRatio(1.0);
    return image;
}

// Scales the image into a rectangle factor times its size; the painter has no smoothing hint set,
// so each source pixel becomes a sharp factor-by-factor square.
void drawMagnified(QPainter &p, QPoint at, const QImage &image, int factor, bool grid)
{
    p.drawImage(QRect(at, image.size() * factor), image);
    if (!grid)
        return;
    // Faint grid lines, one more than the pixel count each way, so a 16-pixel-wide image at factor
    // 10 gets 17 vertical lines spanning 160 pixels.
    p.setPen(QColor(0, 0, 0, 28));
    for (int x = 0; x <= image.width(); ++x)
        p.drawLine(at.x() + x * factor, at.y(), at.x() + x * factor, at.y() + image.height() * factor);
    for (int y = 0; y <= image.height(); ++y)
        p.drawLine(at.x(), at.y() + y * factor, at.x() + image.width() * factor, at.y() + y * factor);
}

void label(QPainter &p, int x, int y, const QString &text)
{
    // Sets the pen as a side effect, so callers that draw coloured text afterwards set their own
    // pen again.
    p.setPen(QColor(60, 60, 60));
    p.drawText(x, y, text);
}

// A checkerboard, so transparency and stray pixels show.
void checker(QPainter &p, const QRect &r)
{
    // Rows of 8-pixel squares alternate their starting offset between 0 and 8 and step by 16;
    // intersected() trims the squares at the right and bottom edges to the rectangle.
    p.fillRect(r, QColor(255, 255, 255));
    for (int y = r.top(); y < r.bottom(); y += 8)
        for (int x = r.left() + ((y - r.top()) / 8 % 2) * 8; x < r.right(); x += 16)
            p.fillRect(QRect(x, y, 8, 8).intersected(r), QColor(236, 236, 236));
}

// Captions by glyph index, shown under the matching glyph in the mock tool bar.
const char *const glyphCaptions[Art::GlyphCount] = {"New", "Save", "Cancel", "Delete", "add text",
                                                     "change text", "delete text", "add image",
                                                     "change image", "delete image", "Sort as",
                                                     "Order by", "Order"};

// Sections are stacked down a fixed 1500 by 1180 canvas by advancing y by a fixed amount after
// each one.
QImage mainSheet()
{
    QImage sheet(1500, 1180, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(240, 240, 240));
    QPainter p(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);

    int y = 20;
    label(p, 10, y, QStringLiteral("Glyphs 0..12 at 1x: normal, disabled; then at 2x (light and dark ground)"));
    y += 10;
    // Each glyph gets a 110-pixel column: 1x normal and disabled side by side, 2x to their right,
    // disabled 2x below it, then a dark panel with the same pictures and the glyph strip between.
    for (int i = 0; i < Art::GlyphCount; ++i) {
        const int x = 10 + i * 110;
        p.drawImage(x, y, deviceImage(Art::glyph(i, true)));
        p.drawImage(x + 20, y, deviceImage(Art::glyph(i, false)));
        p.drawImage(x + 40, y, deviceImage(Art::glyph(i, true, 2)));
        p.drawImage(x + 40, y + 36, deviceImage(Art::glyph(i, false, 2)));
        p.fillRect(x, y + 74, 76, 40, QColor(45, 48, 52));
        p.drawImage(x + 4, y + 86, deviceImage(Art::glyph(i, true)));
        p.drawImage(x + 24, y + 86, deviceImage(Art::glyph(i, false)));
        p.drawImage(x + 42, y + 78, deviceImage(Art::glyph(i, true, 2)));
        p.drawImage(x, y + 18, Art::glyphStrip(Art::Glyph(i)).toImage());
    }
    y += 130;

    label(p, 10, y, QStringLiteral("Tool bar (60 x 56 buttons), enabled row and disabled row"));
    y += 8;
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < Art::GlyphCount; ++i) {
            // Buttons are 60 wide on a 63-pixel pitch; the outline is drawn one pixel inside
            // because a one-pixel pen would otherwise reach past the fill.
            const QRect button(10 + i * 63, y + row * 60, 60, 56);
            p.fillRect(button, QColor(246, 246, 246));
            p.setPen(QColor(200, 200, 200));
            p.drawRect(button.adjusted(0, 0, -1, -1));
            p.drawImage(button.center().x() - 7, button.top() + 10, deviceImage(Art::glyph(i, row == 0)));
            p.setPen(row == 0 ? QColor(0, 0, 0) : QColor(150, 150, 150));
            p.drawText(button.adjusted(0, 30, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(glyphCaptions[i]));
        }
    }
    // Navigator buttons beside it.
    const QStringList nav = {QStringLiteral("NAV_FIRST"), QStringLiteral("NAV_PRIOR"), QStringLiteral("NAV_NEXT"),
                             QStringLiteral("NAV_LAST")};
    for (int i = 0; i < nav.size(); ++i) {
        // The navigator block starts 10 pixels after thirteen tool buttons end: 10 + 13 * 63 + 10
        // = 839, so the fourth button sits at 839 + 3 * 58 = 1013.
        const QRect button(10 + 13 * 63 + 10 + i * 58, y, 56, 56);
        p.fillRect(button, QColor(246, 246, 246));
        p.setPen(QColor(200, 200, 200));
        p.drawRect(button.adjusted(0, 0, -1, -1));
        p.drawImage(button.center().x() - 7, button.top() + 12, deviceImage(Art::picture(nav[i])));
        const QIcon icon = Art::icon(nav[i]);
        // The disabled icon goes 60 pixels lower, level with the disabled tool-bar row.
        p.drawPixmap(button.center().x() - 7, button.top() + 12 + 60, icon.pixmap(16, QIcon::Disabled));
    }
    y += 130;

    label(p, 10, y, QStringLiteral("Icons at 1x and 2x: emblems, exit, info, grip, navigator, flags; flags disabled"));
    y += 10;
    const QStringList icons = {QStringLiteral("EMBLEM_SAVED"), QStringLiteral("EMBLEM_UNSAVED"), QStringLiteral("EXIT"),
                               QStringLiteral("INFO"), QStringLiteral("GRIP"), QStringLiteral("NAV_FIRST"),
                               QStringLiteral("NAV_PRIOR"), QStringLiteral("NAV_NEXT"), QStringLiteral("NAV_LAST"),
                               QStringLiteral("FLAG_PT"), QStringLiteral("FLAG_DE"), QStringLiteral("FLAG_EN"),
                               QStringLiteral("FLAG_ES"), QStringLiteral("FLAG_FR"), QStringLiteral("FLAG_IT")};
    // Fifteen names on a 64-pixel pitch put the last column at 10 + 14 * 64 = 906.
    for (int i = 0; i < icons.size(); ++i) {
        const int x = 10 + i * 64;
        p.drawImage(x, y, deviceImage(Art::picture(icons[i])));
        p.drawImage(x + 20, y, deviceImage(Art::picture(icons[i], {}, 2)));
        p.drawPixmap(x, y + 40, Art::icon(icons[i]).pixmap(16, QIcon::Disabled));
        p.fillRect(x, y + 60, 56, 40, QColor(45, 48, 52));
        p.drawImage(x + 2, y + 72, deviceImage(Art::picture(icons[i])));
        p.drawImage(x + 20, y + 64, deviceImage(Art::picture(icons[i], {}, 2)));
    }
    y += 120;

    label(p, 10, y, QStringLiteral("Status bar: panel 1 emblem (saved / unsaved), grip at the right"));
    y += 8;
    // Row 0 shows the saved state and row 1 the unsaved state, each with its emblem, its status
    // text and the grip near the right end.
    for (int row = 0; row < 2; ++row) {
        const QRect bar(10, y + row * 26, 900, 22);
        p.fillRect(bar, QColor(240, 240, 240));
        p.setPen(QColor(190, 190, 190));
        p.drawLine(bar.topLeft(), bar.topRight());
        p.fillRect(QRect(bar.left() + 180, bar.top(), 30, 22), QColor(232, 232, 232));
        p.drawImage(bar.left() + 183, bar.top() + 2,
                    deviceImage(Art::picture(row == 0 ? QStringLiteral("EMBLEM_SAVED") : QStringLiteral("EMBLEM_UNSAVED"))));
        p.setPen(row == 0 ? QColor(0, 0, 0) : QColor(255, 0, 0));
        p.drawText(QRect(bar.left() + 210, bar.top(), 270, 22), Qt::AlignCenter,
                   row == 0 ? QStringLiteral("There are no unsaved changes") : QStringLiteral("There are UNSAVED changes"));
        p.drawImage(bar.right() - 16, bar.top() + 6, deviceImage(Art::picture(QStringLiteral("GRIP"))));
    }
    // Language menu.
    const QRect menu(960, y - 6, 170, 6 * 22 + 8);
    // The menu box is 6 * 22 + 8 = 140 pixels tall, one 22-pixel line per language.
    p.fillRect(menu, Qt::white);
    p.setPen(QColor(180, 180, 180));
    p.drawRect(menu.adjusted(0, 0, -1, -1));
    // Languages are listed by number with 1 placed last, and that entry alone is drawn disabled;
    // names is indexed by the language number, which is why index 0 is an empty placeholder.
    const int order[6] = {2, 3, 4, 5, 6, 1};
    const char *const names[7] = {"", "Português", "Deutsch", "English", "Español", "Français", "Italiano"};
    for (int i = 0; i < 6; ++i) {
        const int lang = order[i];
        const bool enabled = lang != 1;
        p.drawPixmap(menu.left() + 8, menu.top() + 7 + i * 22, Art::flag(lang).pixmap(16, enabled ? QIcon::Normal : QIcon::Disabled));
        p.setPen(enabled ? QColor(0, 0, 0) : QColor(160, 160, 160));
        p.drawText(menu.left() + 34, menu.top() + 19 + i * 22, QString::fromUtf8(names[lang]));
    }
    p.drawPixmap(menu.right() + 20, menu.top() + 7, Art::icon(QStringLiteral("EXIT")).pixmap(16));
    p.setPen(QColor(0, 0, 0));
    p.drawText(menu.right() + 42, menu.top() + 19, QStringLiteral("Exit"));
    y += 80;

    label(p, 10, y, QStringLiteral("TV_LED at 16, 24, 32, 48, 64, 96 and 96@2x; window icon on dark"));
    y += 10;
    int x = 10;
    // Each size advances x by its width plus 14, so after the six sizes x is 10 + 280 + 84 = 374.
    for (int s : {16, 24, 32, 48, 64, 96}) {
        p.drawPixmap(x, y, Art::appIcon().pixmap(s));
        x += s + 14;
    }
    p.drawImage(x, y, deviceImage(Art::picture(QStringLiteral("TV_LED"), {}, 2)));
    // Leaves room after the 2x TV_LED picture before the dark panel that shows the window icon on
    // a dark ground.
    x += 206;
    p.fillRect(x, y, 160, 60, QColor(45, 48, 52));
    p.drawPixmap(x + 10, y + 10, Art::appIcon().pixmap(16));
    p.drawPixmap(x + 40, y + 10, Art::appIcon().pixmap(32));
    p.drawPixmap(x + 90, y + 6, Art::appIcon().pixmap(48));
    y += 210;

    label(p, 10, y, QStringLiteral("LEVEL_1..LEVEL_5 at 1x on white and on the panel grey, and at 2x"));
    y += 10;
    // Rows are 52 pixels apart; the raw bitmap on white comes first, then the 1x and 2x level
    // pictures.
    for (int level = 1; level <= 5; ++level) {
        const int ly = y + (level - 1) * 52;
        p.fillRect(10, ly, 100, 31, Qt::white);
        p.drawImage(14, ly + 4, Art::bitmap(QStringLiteral("LEVEL_%1").arg(level)));
        p.drawImage(124, ly + 4, deviceImage(Art::levelPicture(level)));
        p.drawImage(230, ly, deviceImage(Art::levelPicture(level, 2)));
    }
    label(p, 440, y + 10, QStringLiteral("SEPARATOR at 1x and 2x"));
    p.drawImage(440, y + 20, deviceImage(Art::picture(QStringLiteral("SEPARATOR"))));
    p.drawImage(440, y + 60, deviceImage(Art::picture(QStringLiteral("SEPARATOR"), {}, 2)));
    return sheet;
}

// Every cell is sized to the largest magnified image plus a 12-pixel margin, so images of mixed
// sizes line up on one grid.
QImage zoomSheet(const QList<QImage> &images, int factor, int perRow)
{
    int cellW = 0, cellH = 0;
    for (const QImage &i : images) {
        cellW = std::max(cellW, i.width() * factor + 12);
        cellH = std::max(cellH, i.height() * factor + 12);
    }
    // Rounds up: 13 glyphs at 7 per row give (13 + 6) / 7 = 2 rows.
    const int rows = (int(images.size()) + perRow - 1) / perRow;
    // Taking the smaller of perRow and the image count keeps a sheet of one or two images from
    // being padded out to a full row of empty cells.
    QImage sheet(cellW * std::min<int>(perRow, int(images.size())) + 12, cellH * rows + 12, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(200, 200, 200));
    QPainter p(&sheet);
    for (int i = 0; i < images.size(); ++i) {
        const QPoint at(12 + (i % perRow) * cellW, 12 + (i / perRow) * cellH);
        // The checkerboard goes under the magnified image, so transparent pixels show through as
        // the pattern.
        checker(p, QRect(at, images[i].size() * factor));
        // Grid lines are drawn only from factor 6 up.
        drawMagnified(p, at, images[i], factor, factor >= 6);
    }
    return sheet;
}

} // namespace

int main(int argc, char **argv)
{
    // A QGuiApplication must exist before pixmaps, icons or fonts can be used.
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/quindrelo-art");
    QDir().mkpath(folder);
    QTextStream out(stdout);

    // A failed save is reported but does not stop the remaining sheets.
    auto save = [&](const QImage &image, const QString &name) {
        const QString path = folder + QLatin1Char('/') + name;
        out << (image.save(path) ? "wrote " : "FAILED ") << path << '\n';
    };
    save(mainSheet(), QStringLiteral("sheet.png"));

    QList<QImage> glyphs, disabled;
    for (int i = 0; i < Art::GlyphCount; ++i) {
        glyphs << deviceImage(Art::glyph(i, true));
        disabled << deviceImage(Art::glyph(i, false));
    }
    // The same 7-per-row layout for both sets, with the disabled glyphs at a smaller
    // magnification.
    save(zoomSheet(glyphs, 10, 7), QStringLiteral("zoom-glyphs.png"));
    save(zoomSheet(disabled, 6, 7), QStringLiteral("zoom-glyphs-disabled.png"));

    QList<QImage> icons;
    // Only the pictures whose own size is 16 by 16 are kept, and TV_LED is then added rendered at
    // that size so it can be compared with them.
    for (const QString &name : Art::pictureNames())
        if (Art::pictureSize(name) == QSize(16, 16))
            icons << deviceImage(Art::picture(name));
    icons << deviceImage(Art::picture(QStringLiteral("TV_LED"), {16, 16}));
    save(zoomSheet(icons, 10, 8), QStringLiteral("zoom-icons.png"));

    // The two smaller TV_LED renderings share one sheet, side by side at factor 8.
    save(zoomSheet({deviceImage(Art::picture(QStringLiteral("TV_LED"), {32, 32})),
                    deviceImage(Art::picture(QStringLiteral("TV_LED"), {48, 48}))},
                   8, 2),
         QStringLiteral("zoom-tv-small.png"));
    save(zoomSheet({deviceImage(Art::picture(QStringLiteral("TV_LED")))}, 6, 1), QStringLiteral("zoom-tv.png"));

    QList<QImage> levels;
    for (int level = 1; level <= 5; ++level)
        levels << deviceImage(Art::levelPicture(level));
    save(zoomSheet(levels, 6, 1), QStringLiteral("zoom-levels.png"));
    // At factor 4 the separator sheet falls below the grid threshold of 6 and has no grid.
    save(zoomSheet({deviceImage(Art::picture(QStringLiteral("SEPARATOR")))}, 4, 1), QStringLiteral("zoom-separator.png"));
    return 0;
}
