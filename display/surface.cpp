// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/surface.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>

namespace quorvane {

QRgb paletteColour(int index)
{
    static constexpr std::array<QRgb, 16> kPalette = {
        0xff000000, 0xff000080, 0xff008000, 0xff008080, 0xff800000, 0xff800080,
        0xff808000, 0xffc0c0c0, 0xff808080, 0xff0000ff, 0xff00ff00, 0xff00ffff,
        0xffff0000, 0xffff00ff, 0xffffff00, 0xffffffff,
    };
    return kPalette[static_cast<size_t>(index) & 15];
}

namespace {

// Rows of two different surfaces never overlap; saying so lets the compiler
// work on several pixels at once.
void andRow(QRgb* __restrict to, const QRgb* __restrict from, int w)
{
    for (int i = 0; i < w; ++i) to[i] = (to[i] & from[i]) | 0xff000000u;
}

void xorRow(QRgb* __restrict to, const QRgb* __restrict from, int w)
{
    for (int i = 0; i < w; ++i) to[i] = (to[i] ^ from[i]) | 0xff000000u;
}

// Both raster operations of a masked piece in one pass over the row.
void maskRow(QRgb* __restrict to, const QRgb* __restrict mask, const QRgb* __restrict picture,
             int w)
{
    for (int i = 0; i < w; ++i) to[i] = ((to[i] & mask[i]) ^ picture[i]) | 0xff000000u;
}

}  // namespace

Surface::Surface(int width, int height, QRgb background)
    : image_(width, height, QImage::Format_RGB32)
{
    image_.fill(background);
}

Surface::Surface(const QImage& picture) : image_(picture.convertToFormat(QImage::Format_RGB32)) {}

void Surface::rasterCopy(int dx, int dy, int w, int h, const Surface& source, int sx, int sy,
                         RasterMode mode)
{
    if (!clip(dx, dy, w, h, source, sx, sy)) return;

    // A surface that owns its pixels alone keeps them and takes the copy in
    // place: sharing would only make the next drawing on it allocate and copy
    // a whole new picture (every animation frame and every position shown).
    if (mode == RasterMode::Copy && &source != this && w == width() && h == height() &&
        source.image_.size() == image_.size() &&
        !(image_.isDetached() && image_.format() == source.image_.format())) {
        shareFrom(source);
        return;
    }

    // The pointers are taken once: every scanLine() call would check whether
    // the image must be detached.
    const bool sameImage = &source == this;
    uchar* const toBits = image_.bits();
    const uchar* const fromBits = source.image_.constBits();
    const qsizetype toStride = image_.bytesPerLine();
    const qsizetype fromStride = source.image_.bytesPerLine();
    const auto rowTo = [&](int y) { return reinterpret_cast<QRgb*>(toBits + y * toStride) + dx; };
    const auto rowFrom = [&](int y) {
        return reinterpret_cast<const QRgb*>(fromBits + y * fromStride) + sx;
    };

    if (mode == RasterMode::Copy && !sameImage && dx == 0 && sx == 0 && w == width() &&
        w == source.width() && toStride == fromStride) {
        // Whole rows of two surfaces of one width: a single block.
        std::memcpy(rowTo(dy), rowFrom(sy), static_cast<size_t>(h) * static_cast<size_t>(toStride));
        notify();
        return;
    }

    for (int row = 0; row < h; ++row) {
        // A copy within one surface must not read what it has just written.
        const int r = sameImage && dy > sy ? h - 1 - row : row;
        QRgb* const to = rowTo(dy + r);
        const QRgb* const from = rowFrom(sy + r);
        switch (mode) {
        case RasterMode::Copy:
            std::memmove(to, from, static_cast<size_t>(w) * sizeof(QRgb));
            break;
        case RasterMode::And:
            if (sameImage) {
                for (int i = 0; i < w; ++i) to[i] = (to[i] & from[i]) | 0xff000000u;
            } else {
                andRow(to, from, w);
            }
            break;
        case RasterMode::Xor:
            if (sameImage) {
                for (int i = 0; i < w; ++i) to[i] = (to[i] ^ from[i]) | 0xff000000u;
            } else {
                xorRow(to, from, w);
            }
            break;
        }
    }
    notify();
}

void Surface::shareFrom(const Surface& source)
{
    image_ = source.image_;
    notify();
}

void Surface::maskedCopy(int dx, int dy, int w, int h, const Surface& mask, const Surface& picture,
                         int sx, int sy)
{
    if (&mask == this || &picture == this || mask.image_.size() != picture.image_.size()) {
        rasterCopy(dx, dy, w, h, mask, sx, sy, RasterMode::And);
        rasterCopy(dx, dy, w, h, picture, sx, sy, RasterMode::Xor);
        return;
    }
    if (!clip(dx, dy, w, h, mask, sx, sy)) return;

    uchar* const toBits = image_.bits();
    const qsizetype toStride = image_.bytesPerLine();
    const qsizetype fromStride = mask.image_.bytesPerLine();
    const uchar* const maskBits = mask.image_.constBits() + sy * fromStride;
    const uchar* const pictureBits = picture.image_.constBits() + sy * fromStride;
    for (int row = 0; row < h; ++row) {
        maskRow(reinterpret_cast<QRgb*>(toBits + (dy + row) * toStride) + dx,
                reinterpret_cast<const QRgb*>(maskBits + row * fromStride) + sx,
                reinterpret_cast<const QRgb*>(pictureBits + row * fromStride) + sx, w);
    }
    notify();
}

bool Surface::clip(int& dx, int& dy, int& w, int& h, const Surface& source, int& sx,
                   int& sy) const
{
    // Against the destination and the source alike.
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    w = std::min({w, width() - dx, source.width() - sx});
    h = std::min({h, height() - dy, source.height() - sy});
    return w > 0 && h > 0;
}

void Surface::fillBox(int x1, int y1, int x2, int y2, QRgb colour)
{
    const int left = std::max(0, std::min(x1, x2));
    const int right = std::min(width() - 1, std::max(x1, x2));
    const int top = std::max(0, std::min(y1, y2));
    const int bottom = std::min(height() - 1, std::max(y1, y2));
    for (int y = top; y <= bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(line + left, line + right + 1, colour | 0xff000000u);
    }
    notify();
}

void Surface::outlineBox(int x1, int y1, int x2, int y2, QRgb colour)
{
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < width() && y < height()) image_.setPixel(x, y, colour);
    };
    for (int x = left; x <= right; ++x) {
        set(x, top);
        set(x, bottom);
    }
    for (int y = top; y <= bottom; ++y) {
        set(left, y);
        set(right, y);
    }
    notify();
}

void Surface::point(int x, int y, QRgb colour)
{
    if (x >= 0 && y >= 0 && x < width() && y < height()) image_.setPixel(x, y, colour);
    current_ = QPoint(x, y);
    notify();
}

void Surface::drawText(const QString& text)
{
    {
        QPainter painter(&image_);
        painter.setFont(font_);
        painter.setPen(QColor::fromRgb(textColour_));
        const QFontMetrics metrics(font_);
        painter.drawText(current_.x(), current_.y() + metrics.ascent(), text);
    }
    notify();
}

}  // namespace quorvane
