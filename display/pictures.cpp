// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/pictures.h"

#include <png.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quorvane {

namespace {

const QString kAssets = QStringLiteral(":/assets/");

// Pictures read ahead, waiting for their first use.
QHash<QString, QImage>& readAhead()
{
    static QHash<QString, QImage> pictures;
    return pictures;
}

// Pictures still being read on another thread, by their path under
// :/assets.
std::unordered_map<QString, std::future<QImage>>& coming()
{
    static std::unordered_map<QString, std::future<QImage>> pictures;
    return pictures;
}

// The built-in PNG pictures whose file name passes keep, by their path
// under :/assets.
template <typename Keep>
QHash<QString, QImage> readPictures(Keep keep)
{
    QHash<QString, QImage> pictures;
    QDirIterator files(kAssets, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QLatin1String(".png")) && keep(path))
            pictures.insert(path.mid(kAssets.size()), readPng(path));
    }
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
    if (picture.isNull() || !png_image_finish_read(&png, nullptr, picture.bits(),
                                                   int(picture.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return picture;
}

QImage builtInPicture(const QString& assetPath)
{
    QHash<QString, QImage>& ahead = readAhead();
    if (const auto reading = coming().find(assetPath); reading != coming().end()) {
        // Moved out, so the picture is the caller's alone.
        QImage picture = reading->second.get();
        coming().erase(reading);
        return picture;
    }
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
    // The larger drawings for scaled displays are read when one asks for
    // them.
    return readPictures([](const QString& path) { return !path.contains(QLatin1Char('@')); });
}

void takeBuiltInPictures(QHash<QString, QImage> pictures)
{
    readAhead().insert(pictures);
}

std::function<void()> readScaledPicturesAhead(qreal scale)
{
    // Twice the size up to scale 2, and also three times above it.
    QList<QFileInfo> files;
    QDirIterator found(kAssets, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QFileInfo file = found.nextFileInfo();
        const QString name = file.fileName();
        if (name.endsWith(QLatin1String("@2x.png")) ||
            (scale > 2.0 && name.endsWith(QLatin1String("@3x.png"))))
            files << file;
    }
    // The smallest first: the program's icon is asked for at once, the
    // title picture a little later.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.size() < b.size(); });
    auto reads = std::make_shared<std::vector<std::pair<QString, std::promise<QImage>>>>();
    for (const QFileInfo& file : files) {
        reads->emplace_back(file.filePath(), std::promise<QImage>());
        coming().insert_or_assign(file.filePath().mid(kAssets.size()),
                                  reads->back().second.get_future());
    }
    return [reads] {
        for (auto& [path, picture] : *reads) picture.set_value(readPng(path));
    };
}

}  // namespace quorvane
