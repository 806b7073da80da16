// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/pictures.h"

#include <QImageReader>

namespace quorvane {

QImage readPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage builtInPicture(const QString& assetPath)
{
    return readPng(QStringLiteral(":/assets/") + assetPath);
}

}  // namespace quorvane
