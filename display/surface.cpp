// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/surface.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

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
// work on several pixels at once. The row loops stay functions of their own,
// so that the fuzzers can leave them out of their coverage by name.
[[gnu::noinline]] void andRow(QRgb* __restrict to, const QRgb* __restrict from, int w)
{
    for (int i = 0; i < w; ++i) to[i] = (to[i] & from[i]) | 0xff000000u;
}

[[gnu::noinline]] void xorRow(QRgb* __restrict to, const QRgb* __restrict from, int w)
{
    for (int i = 0; i < w; ++i) to[i] = (to[i] ^ from[i]) | 0xff000000u;
}

[[gnu::noinline]] void fillRow(QRgb* __restrict to, int w, QRgb colour)
{
    std::fill(to, to + w, colour);
}

// Both raster operations of a masked piece in one pass over the row.
[[gnu::noinline]] void maskRow(QRgb* __restrict to, const QRgb* __restrict mask,
                               const QRgb* __restrict picture, int w)
{
    for (int i = 0; i < w; ++i) to[i] = ((to[i] & mask[i]) ^ picture[i]) | 0xff000000u;
}

}  // namespace

Surface::Surface(int width, int height, QRgb background, qreal scale)
    : image_(qRound(width * scale), qRound(height * scale), QImage::Format_RGB32),
      width_(width),
      height_(height),
      scale_(scale)
{
    image_.setDevicePixelRatio(scale);
    image_.fill(background);
}

Surface::Surface(QImage picture) : width_(picture.width()), height_(picture.height())
{
    // A picture of this format that nothing else holds is taken as it is.
    image_ = std::move(picture).convertToFormat(QImage::Format_RGB32);
    image_.setDevicePixelRatio(1.0);
}

Surface::Surface(int width, int height, qreal scale, QImage picture)
    : image_(std::move(picture).convertToFormat(QImage::Format_RGB32)),
      width_(width),
      height_(height),
      scale_(scale)
{
    Q_ASSERT(image_.width() == qRound(width * scale) && image_.height() == qRound(height * scale));
    image_.setDevicePixelRatio(scale);
}

void Surface::toDeviceRect(int& x, int& y, int& w, int& h) const
{
    if (scale_ == 1.0) return;
    const int right = toDevice(x + w);
    const int bottom = toDevice(y + h);
    x = toDevice(x);
    y = toDevice(y);
    w = right - x;
    h = bottom - y;
}

void Surface::resampledCopy(int dx, int dy, int w, int h, const Surface& source, int sx, int sy,
                            RasterMode mode)
{
    forgetDrawings();
    // Nothing of the program copies between scales while it runs; this
    // covers the moment a window has moved to a screen of another scale and
    // not every surface has been made again yet.
    const int fromX = sx - dx, fromY = sy - dy;
    int left = dx, top = dy;
    toDeviceRect(left, top, w, h);
    const QImage from = source.image_;
    uchar* const toBits = image_.bits();
    const qsizetype toStride = image_.bytesPerLine();
    for (int y = std::max(0, top); y < std::min(top + h, image_.height()); ++y) {
        const int fy = int((y + 0.5) / scale_ * source.scale_ + fromY * source.scale_);
        if (fy < 0 || fy >= from.height()) continue;
        auto* to = reinterpret_cast<QRgb*>(toBits + y * toStride);
        const auto* line = reinterpret_cast<const QRgb*>(from.constScanLine(fy));
        for (int x = std::max(0, left); x < std::min(left + w, image_.width()); ++x) {
            const int fx = int((x + 0.5) / scale_ * source.scale_ + fromX * source.scale_);
            if (fx < 0 || fx >= from.width()) continue;
            switch (mode) {
                case RasterMode::Copy:
                    to[x] = line[fx] | 0xff000000u;
                    break;
                case RasterMode::And:
                    to[x] = (to[x] & line[fx]) | 0xff000000u;
                    break;
                case RasterMode::Xor:
                    to[x] = (to[x] ^ line[fx]) | 0xff000000u;
                    break;
            }
        }
    }
    notify();
}

bool Surface::deviceClip(int& dx, int& dy, int& w, int& h, const Surface& source, int& sx,
                         int& sy) const
{
    if (scale_ != 1.0) {
        // The rectangle as device pixels of either surface; at scales such as
        // 1.25 the two can differ by one where their corners do.
        int sw = w, sh = h;
        toDeviceRect(dx, dy, w, h);
        source.toDeviceRect(sx, sy, sw, sh);
        w = std::min(w, sw);
        h = std::min(h, sh);
    }
    return clip(dx, dy, w, h, source, sx, sy);
}

void Surface::rasterCopy(int dx, int dy, int w, int h, const Surface& source, int sx, int sy,
                         RasterMode mode)
{
    forgetDrawings();
    if (source.scale_ != scale_) {
        resampledCopy(dx, dy, w, h, source, sx, sy, mode);
        return;
    }
    const bool whole = w >= width() && h >= height() && dx == 0 && dy == 0 && sx == 0 && sy == 0 &&
                       source.width() == width() && source.height() == height();
    if (!deviceClip(dx, dy, w, h, source, sx, sy)) return;

    // A surface that owns its pixels alone keeps them and takes the copy in
    // place: sharing would only make the next drawing on it allocate and copy
    // a whole new picture (every animation frame and every position shown).
    if (mode == RasterMode::Copy && &source != this && whole &&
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

    if (mode == RasterMode::Copy && !sameImage && dx == 0 && sx == 0 && w == image_.width() &&
        w == source.image_.width() && toStride == fromStride) {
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
    forgetDrawings();
    image_ = source.image_;
    width_ = source.width_;
    height_ = source.height_;
    scale_ = source.scale_;
    notify();
}

void Surface::maskedCopy(int dx, int dy, int w, int h, const Surface& mask, const Surface& picture,
                         int sx, int sy)
{
    forgetDrawings();
    if (&mask == this || &picture == this || mask.image_.size() != picture.image_.size() ||
        mask.scale_ != scale_ || picture.scale_ != scale_) {
        rasterCopy(dx, dy, w, h, mask, sx, sy, RasterMode::And);
        rasterCopy(dx, dy, w, h, picture, sx, sy, RasterMode::Xor);
        return;
    }
    if (!deviceClip(dx, dy, w, h, mask, sx, sy)) return;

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
    w = std::min({w, image_.width() - dx, source.image_.width() - sx});
    h = std::min({h, image_.height() - dy, source.image_.height() - sy});
    return w > 0 && h > 0;
}

void Surface::fillDevice(int left, int top, int right, int bottom, QRgb colour)
{
    left = std::max(0, left);
    top = std::max(0, top);
    right = std::min(image_.width(), right);
    bottom = std::min(image_.height(), bottom);
    if (left >= right) return;
    for (int y = top; y < bottom; ++y) {
        fillRow(reinterpret_cast<QRgb*>(image_.scanLine(y)) + left, right - left,
                colour | 0xff000000u);
    }
}

void Surface::fillBox(int x1, int y1, int x2, int y2, QRgb colour)
{
    keep([=](Surface& on) { on.fillBox(x1, y1, x2, y2, colour); });
    const int left = std::max(0, std::min(x1, x2));
    const int right = std::min(width() - 1, std::max(x1, x2));
    const int top = std::max(0, std::min(y1, y2));
    const int bottom = std::min(height() - 1, std::max(y1, y2));
    if (left <= right && top <= bottom)
        fillDevice(toDevice(left), toDevice(top), toDevice(right + 1), toDevice(bottom + 1),
                   colour);
    notify();
}

void Surface::outlineBox(int x1, int y1, int x2, int y2, QRgb colour)
{
    keep([=](Surface& on) { on.outlineBox(x1, y1, x2, y2, colour); });
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    // Each side one pixel wide, drawn only where its own line lies on the
    // surface: a side off the surface leaves nothing at the edge.
    const auto line = [&](int l, int t, int r, int b) {
        const int from = std::max(l, 0), to = std::min(r, width() - 1);
        const int above = std::max(t, 0), below = std::min(b, height() - 1);
        if (from > to || above > below) return;
        fillDevice(toDevice(from), toDevice(above), toDevice(to + 1), toDevice(below + 1), colour);
    };
    if (top >= 0 && top < height()) line(left, top, right, top);
    if (bottom >= 0 && bottom < height()) line(left, bottom, right, bottom);
    if (left >= 0 && left < width()) line(left, top, left, bottom);
    if (right >= 0 && right < width()) line(right, top, right, bottom);
    notify();
}

void Surface::point(int x, int y, QRgb colour)
{
    keep([=](Surface& on) { on.point(x, y, colour); });
    if (x >= 0 && y >= 0 && x < width() && y < height())
        fillDevice(toDevice(x), toDevice(y), toDevice(x + 1), toDevice(y + 1), colour);
    current_ = QPoint(x, y);
    notify();
}

void Surface::drawText(const QString& text)
{
    keep([text, at = current_, font = font_, colour = textColour_](Surface& on) {
        on.current_ = at;
        on.font_ = font;
        on.textColour_ = colour;
        on.drawText(text);
    });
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
