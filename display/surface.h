// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture surface with a persistent image: what is drawn on it stays and
// can be copied from it, also while nothing shows it. Coordinates are pixels
// with the origin at the top-left corner.
//
// On a scaled display a surface holds scale device pixels for every pixel of
// its coordinates: every operation takes and clips coordinates as ever, and
// works on the device pixels they cover, so a one-pixel line is scale device
// pixels wide and a surface of 414 x 414 holds 828 x 828 at scale 2. At scale
// 1 the two are the same.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorvane {

// The 16-colour palette; every colour the program sets by number is an index.
QRgb paletteColour(int index);

enum class RasterMode {
    Copy,  // destination = source
    And,   // destination = destination AND source
    Xor,   // destination = destination XOR source
};

class Surface {
public:
    static constexpr QRgb kDarkGrey = 0xff404040;

    explicit Surface(int width = 414, int height = 414, QRgb background = kDarkGrey,
                     qreal scale = 1.0);
    // A surface of the picture's own pixels, at scale 1.
    explicit Surface(QImage picture);
    // A width x height surface at scale, holding picture, which must be of
    // its device size.
    Surface(int width, int height, qreal scale, QImage picture);

    int width() const { return width_; }
    int height() const { return height_; }
    // Device pixels for every pixel of the coordinates.
    qreal scale() const { return scale_; }
    // The device pixels; the image carries the scale as its device pixel
    // ratio.
    const QImage& image() const { return image_; }
    // The first device pixel of the pixel at (x, y).
    QRgb pixel(int x, int y) const { return image_.pixel(toDevice(x), toDevice(y)) | 0xff000000u; }
    // The device pixel at which a coordinate starts; pixel x covers the
    // device pixels from toDevice(x) up to toDevice(x + 1).
    int toDevice(int coordinate) const
    {
        return scale_ == 1.0 ? coordinate : qRound(coordinate * scale_);
    }

    // Copies w x h pixels from (sx, sy) of source to (dx, dy) here, bit by bit
    // on the 24-bit RGB values. The rectangle is clipped to both surfaces.
    // A plain copy of a whole surface onto one of its size shares the pixels
    // (the copy is made only when one of the two is next drawn on), unless
    // this surface holds pixels of its own that nothing shares: those are
    // overwritten in place.
    void rasterCopy(int dx, int dy, int w, int h, const Surface& source, int sx, int sy,
                    RasterMode mode);
    // Whether the two hold one picture, shared (see shareFrom).
    bool sharesPixelsWith(const Surface& other) const
    {
        return !image_.isNull() && image_.cacheKey() == other.image_.cacheKey();
    }
    // Takes source's picture, size included. The two share the pixels until
    // either is drawn on, and only then is a copy made.
    void shareFrom(const Surface& source);
    // The same pixels as copying from mask with And and then from picture
    // with Xor, in one pass. mask and picture are of one size.
    void maskedCopy(int dx, int dy, int w, int h, const Surface& mask, const Surface& picture,
                    int sx, int sy);
    // Fills the rectangle between two corners, both corners included.
    void fillBox(int x1, int y1, int x2, int y2, QRgb colour);
    // A one-pixel outline of the rectangle between two corners, both included.
    void outlineBox(int x1, int y1, int x2, int y2, QRgb colour);
    // Sets one pixel; (x, y) becomes the current drawing position.
    void point(int x, int y, QRgb colour);
    // Draws text with its top-left corner at the current drawing position.
    void drawText(const QString& text);
    void setTextColour(QRgb colour) { textColour_ = colour; }
    void setFont(const QFont& font) { font_ = font; }

    // Keeps the boxes, points and texts drawn since the last copy onto this
    // surface, so that they can be drawn again on its successor at another
    // scale.
    void keepDrawings(bool keep)
    {
        keepDrawings_ = keep;
        drawings_.clear();
    }
    // The drawings kept, in order; each draws itself again on a surface.
    std::vector<std::function<void(Surface&)>> takeDrawings() { return std::move(drawings_); }

    // Called after every change of the picture, so a view can repaint.
    void setChangedCallback(std::function<void()> callback) { changed_ = std::move(callback); }
    // A number for the picture's last change, unique in the program and
    // carried by copies of the surface: as long as it stays the same, so
    // do the pixels.
    std::uint64_t changeStamp() const { return changeStamp_; }

private:
    // Clips a copy from source to both surfaces; false when nothing is left.
    // Works on device pixels: the arguments are device pixels of either.
    bool clip(int& dx, int& dy, int& w, int& h, const Surface& source, int& sx, int& sy) const;
    // A rectangle of coordinates as device pixels: its left and top device
    // pixel and its device width and height.
    void toDeviceRect(int& x, int& y, int& w, int& h) const;
    // A copy's rectangle, given in coordinates of both surfaces, as device
    // pixels of each, then clipped; false when nothing is left.
    bool deviceClip(int& dx, int& dy, int& w, int& h, const Surface& source, int& sx,
                    int& sy) const;
    // Fills device pixels from (left, top) to before (right, bottom),
    // clipped to the picture; no notification.
    void fillDevice(int left, int top, int right, int bottom, QRgb colour);
    // A copy between surfaces of different scales, each device pixel from the
    // source pixel under its centre.
    void resampledCopy(int dx, int dy, int w, int h, const Surface& source, int sx, int sy,
                       RasterMode mode);
    void forgetDrawings()
    {
        if (!drawings_.empty()) drawings_.clear();
    }
    void keep(std::function<void(Surface&)> drawing)
    {
        if (keepDrawings_) drawings_.push_back(std::move(drawing));
    }
    void notify()
    {
        changeStamp_ = ++changeCount;
        if (changed_) changed_();
    }

    QImage image_;
    int width_ = 0;
    int height_ = 0;
    qreal scale_ = 1.0;
    QPoint current_;
    QRgb textColour_ = 0xff000000;
    QFont font_;
    std::function<void()> changed_;
    // Pictures are made on more than one thread (sprites rendered ahead).
    static inline std::atomic<std::uint64_t> changeCount{0};
    std::uint64_t changeStamp_ = 0;
    bool keepDrawings_ = false;
    std::vector<std::function<void(Surface&)>> drawings_;
};

}  // namespace quorvane
