// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/pictures.h"

#include <png.h>
#include <sys/mman.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <list>
#include <memory>
#include <mutex>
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

// Below this, the few pages of a new image are left to the usual faults.
constexpr size_t kMapAtOnce = size_t(128) << 10;
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kPage = size_t(4) << 10;

qsizetype strideOf(int width, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    return (qsizetype(std::max(width, 0)) * depth + 31) / 32 * 4;
}

// Memory for pixels, page-aligned, on huge pages from their size up where
// the system allows: null when there is none.
void* newPixelMemory(size_t bytes)
{
    void* memory = nullptr;
    if (posix_memalign(&memory, bytes < kHugePage ? kPage : kHugePage, bytes) != 0) return nullptr;
    if (bytes >= kHugePage) madvise(memory, bytes, MADV_HUGEPAGE);  // advice
    return memory;
}

// Maps in the pages from first to past the end: advice, without which they
// come in at their first writes.
void mapIn(quintptr first, size_t bytes)
{
    const quintptr start = first & ~quintptr(kPage - 1);
    madvise(reinterpret_cast<void*>(start), size_t(first - start) + bytes, MADV_POPULATE_WRITE);
}

// Blocks promised by prepareImageMemory(), by size: null until prepared
// (or given up), then the memory, which freshImage() takes.
struct PreparedBlock {
    size_t bytes = 0;
    bool settled = false;
    bool claimed = false;
    void* memory = nullptr;
};
std::mutex preparedMutex;
std::condition_variable preparedSettled;
std::list<PreparedBlock>& preparedBlocks()
{
    static std::list<PreparedBlock> blocks;
    return blocks;
}

// A block of that size promised or prepared, taken; waits for one promised
// until it is settled. Null when there is none.
void* takePrepared(size_t bytes)
{
    std::unique_lock lock(preparedMutex);
    auto& blocks = preparedBlocks();
    const auto block = std::find_if(blocks.begin(), blocks.end(), [bytes](const PreparedBlock& b) {
        return b.bytes == bytes && !b.claimed;
    });
    if (block == blocks.end()) return nullptr;
    block->claimed = true;
    preparedSettled.wait(lock, [&] { return block->settled; });
    void* const memory = block->memory;
    blocks.erase(block);
    return memory;
}

// Blocks promised to freshImage(), prepared by whichever thread runs
// prepare(); those not prepared when it goes are given up, so nobody waits
// for them in vain.
class PromisedMemory {
public:
    PromisedMemory(size_t bytes, int count) : bytes_(bytes)
    {
        const std::lock_guard lock(preparedMutex);
        for (int i = 0; i < count; ++i)
            blocks_.push_back(preparedBlocks().insert(preparedBlocks().end(), {bytes}));
    }
    ~PromisedMemory() { settle(nullptr); }

    void prepare()
    {
        for (size_t i = 0; i < blocks_.size(); ++i) {
            void* const memory = newPixelMemory(bytes_);
            if (memory) readyPages(memory, bytes_);
            settle(memory);
            if (!memory) return;
        }
    }

private:
    // Hands memory to the next block not settled yet; null gives up every
    // block left.
    void settle(void* memory)
    {
        bool handed = false;
        {
            const std::lock_guard lock(preparedMutex);
            for (; next_ < blocks_.size() && !handed; ++next_) {
                const auto block = blocks_[next_];
                block->memory = memory;
                block->settled = true;
                handed = memory != nullptr;
                // A block given up that nobody waits for is forgotten.
                if (!memory && !block->claimed) preparedBlocks().erase(block);
            }
        }
        preparedSettled.notify_all();
        if (memory && !handed) std::free(memory);
    }

    const size_t bytes_;
    std::vector<std::list<PreparedBlock>::iterator> blocks_;
    size_t next_ = 0;
};

}  // namespace

QImage freshImage(int width, int height, QImage::Format format)
{
    const qsizetype stride = strideOf(width, format);
    const size_t bytes = size_t(stride) * size_t(std::max(height, 0));
    if (bytes < kMapAtOnce) return QImage(width, height, format);
    void* memory = takePrepared(bytes);
    if (!memory) {
        memory = newPixelMemory(bytes);
        if (!memory) return QImage(width, height, format);
        mapIn(reinterpret_cast<quintptr>(memory), bytes);
    }
    return QImage(
        static_cast<uchar*>(memory), width, height, stride, format,
        [](void* pixels) { std::free(pixels); }, memory);
}

void readyPages(const void* memory, size_t bytes)
{
    const auto first = reinterpret_cast<quintptr>(memory);
    mapIn(first, bytes);
    for (quintptr at = first; at < first + bytes; at = (at & ~quintptr(kPage - 1)) + kPage) {
        auto* const byte = reinterpret_cast<volatile uchar*>(at);
        *byte = *byte;
    }
}

std::function<void()> prepareImageMemory(int width, int height, QImage::Format format, int count)
{
    const size_t bytes = size_t(strideOf(width, format)) * size_t(std::max(height, 0));
    if (bytes < kMapAtOnce || count <= 0) return [] {};
    auto promised = std::make_shared<PromisedMemory>(bytes, count);
    return [promised] { promised->prepare(); };
}

int untakenImageMemory()
{
    const std::lock_guard lock(preparedMutex);
    return int(std::count_if(preparedBlocks().begin(), preparedBlocks().end(),
                             [](const PreparedBlock& block) { return !block.claimed; }));
}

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
    QImage picture = freshImage(int(png.width), int(png.height),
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
