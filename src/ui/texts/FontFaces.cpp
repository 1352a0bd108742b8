#include "ui/texts/FontFaces.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

namespace {

struct FaceInfo
{
    const char *face;
    QStringList files;  // copies looked for in the extra folders
    QStringList close;  // similar faces, best first
};

const QList<FaceInfo> &knownFaces()
{
    static const QList<FaceInfo> faces = {
        // Wine's tahomabd.ttf draws bold text as thin, widely spaced letters; bold drawn from the
        // regular face looks right, so only the regular face is loaded.
        {"Tahoma", {QStringLiteral("tahoma.ttf")},
         {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")}},
        // Wine's ms_sans_serif.ttf has a regular style only: the About notes' italic heading came
        // out upright. Liberation Sans has Arial's metrics, the design of MS Sans Serif's own
        // successor Microsoft Sans Serif, and real italic and bold styles.
        {"MS Sans Serif", {},
         {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")}},
        {"Verdana", {}, {QStringLiteral("DejaVu Sans"), QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")}},
        {"Segoe UI", {}, {QStringLiteral("Noto Sans"), QStringLiteral("Open Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
        {"Calibri", {}, {QStringLiteral("Carlito"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}},
    };
    return faces;
}

const QStringList &defaultCloseFaces()
{
    static const QStringList faces = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                      QStringLiteral("Noto Sans"), QStringLiteral("Arial")};
    return faces;
}

const FaceInfo *infoFor(const QString &face)
{
    for (const FaceInfo &info : knownFaces()) {
        if (face.compare(QLatin1String(info.face), Qt::CaseInsensitive) == 0)
            return &info;
    }
    return nullptr;
}

// Load a copy of the face from the extra folders; true when the face is then available.
bool loadCopy(const FaceInfo &info)
{
    bool loaded = false;
    for (const QString &folder : FontFaces::extraFontFolders()) {
        for (const QString &file : info.files) {
            const QString path = QDir(folder).filePath(file);
            if (QFileInfo::exists(path) && QFontDatabase::addApplicationFont(path) >= 0)
                loaded = true;
        }
        if (loaded)
            break;
    }
    return loaded && QFontDatabase::hasFamily(QLatin1String(info.face));
}

} // namespace

QStringList FontFaces::extraFontFolders()
{
    return {QStringLiteral("/usr/share/wine/fonts"), QStringLiteral("/usr/lib/wine/fonts"),
            QStringLiteral("/opt/wine-stable/share/wine/fonts")};
}

QStringList FontFaces::families(const QString &face)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {face};

    static QHash<QString, QStringList> resolved;
    const QString key = face.toLower();
    if (const auto it = resolved.constFind(key); it != resolved.constEnd())
        return it.value();

    const FaceInfo *info = infoFor(face);
    if (info && !QFontDatabase::hasFamily(face))
        loadCopy(*info);

    QStringList result{face};
    for (const QString &close : info ? info->close : defaultCloseFaces()) {
        if (!result.contains(close, Qt::CaseInsensitive) && QFontDatabase::hasFamily(close))
            result << close;
    }
    resolved.insert(key, result);
    return result;
}
