// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/pictures.h"

#include <png.h>

#include <QFile>

namespace quorvane {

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
    if (picture.isNull() || !png_image_finish_read(&png, nullptr, picture.bits(),
                                                   int(picture.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return picture;
}

QImage builtInPicture(const QString& assetPath)
{
    return readPng(QStringLiteral(":/assets/") + assetPath);
}

}  // namespace quorvane
