// Renders the program icon (the television of the art library) as the PNG sizes of the hicolor
// icon theme: render_icons OUTPUT_FOLDER SIZE...  writes OUTPUT_FOLDER/<SIZE>.png.

#include "ui/art/Art.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QGuiApplication::arguments().mid(1);
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: render_icons OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    const QDir folder(arguments.first());
    QDir().mkpath(folder.path());
    for (const QString &size : arguments.mid(1)) {
        const int pixels = size.toInt();
        const QImage image = Art::picture(QStringLiteral("TV_LED"), QSize(pixels, pixels)).toImage();
        if (pixels <= 0 || image.isNull() || !image.save(folder.filePath(size + QStringLiteral(".png")))) {
            std::fprintf(stderr, "render_icons: cannot write the %s pixel icon\n", qPrintable(size));
            return 1;
        }
    }
    return 0;
}
