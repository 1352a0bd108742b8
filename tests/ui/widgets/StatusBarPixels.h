#pragma once

#include "ui/widgets/StatusBar.h"

#include <QImage>

// What a rendered status bar shows in one panel, told by its pixels.
struct PanelPixels
{
    int red = 0;        // clearly red: the highlight red, the red emblem
    int dark = 0;       // black or dark grey text
    int panelGrey = 0;  // exactly E8E8E8
    int background = 0; // exactly the bar's window colour
    int total = 0;

    static PanelPixels of(const StatusBar &bar, const QImage &image, int panel)
    {
        PanelPixels census;
        const QRgb window = bar.palette().color(QPalette::Window).rgb();
        const QRect rect = bar.panelRect(panel);
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb pixel = image.pixel(x, y) | 0xFF000000;
                ++census.total;
                if (pixel == StatusBar::PanelColor)
                    ++census.panelGrey;
                if (pixel == window)
                    ++census.background;
                if (qRed(pixel) > 140 && qRed(pixel) > 2 * qGreen(pixel) && qRed(pixel) > 2 * qBlue(pixel))
                    ++census.red;
                if (qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90)
                    ++census.dark;
            }
        }
        return census;
    }
};

// The bar as it paints itself, at one device pixel per logical pixel.
inline QImage renderBar(StatusBar &bar)
{
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    bar.render(&image);
    return image;
}
