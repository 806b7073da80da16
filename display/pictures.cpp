// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/pictures.h"

#include <png.h>

#include <QDirIterator>
#include <QFile>

namespace quorvane {

namespace {

const QString kAssets = QStringLiteral(":/assets/");

// Pictures read ahead, waiting for their first use.
QHash<QString, QImage>& readAhead()
{
    static QHash<QString, QImage> pictures;
    return pictures;
}

}  // namespace

QImage readPng(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size()))) return {};
    const bool transparent = png.format & PNG_FORMAT_FLAG_ALPHA;
    // The bytes of a 32-bit ARGB pixel in memory, with the alpha byte 255
    // where the picture has none.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage picture(int(png.width), int(png.height),
                   transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull() ||
        !png_image_finish_read(&png, nullptr, picture.bits(), int(picture.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return picture;
}

QImage builtInPicture(const QString& assetPath)
{
    QHash<QString, QImage>& ahead = readAhead();
    const auto found = ahead.constFind(assetPath);
    if (found != ahead.cend()) {
        QImage picture = *found;
        ahead.erase(found);
        return picture;
    }
    return readPng(kAssets + assetPath);
}

QHash<QString, QImage> readBuiltInPictures()
{
    QHash<QString, QImage> pictures;
    QDirIterator files(kAssets, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The larger drawings for scaled displays are read when one asks
        // for them.
        if (path.endsWith(QLatin1String(".png")) && !path.contains(QLatin1Char('@')))
            pictures.insert(path.mid(kAssets.size()), readPng(path));
    }
    return pictures;
}

void takeBuiltInPictures(QHash<QString, QImage> pictures)
{
    readAhead().insert(pictures);
}

}  // namespace quorvane
