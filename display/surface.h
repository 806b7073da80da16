// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture surface with a persistent image: what is drawn on it stays and
// can be copied from it, also while nothing shows it. Coordinates are pixels
// with the origin at the top-left corner.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <functional>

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

    explicit Surface(int width = 414, int height = 414, QRgb background = kDarkGrey);
    explicit Surface(const QImage& picture);

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    const QImage& image() const { return image_; }
    QRgb pixel(int x, int y) const { return image_.pixel(x, y) | 0xff000000u; }

    // Copies w x h pixels from (sx, sy) of source to (dx, dy) here, bit by bit
    // on the 24-bit RGB values. The rectangle is clipped to both surfaces.
    // A plain copy of a whole surface onto one of its size shares the pixels
    // (the copy is made only when one of the two is next drawn on), unless
    // this surface holds pixels of its own that nothing shares: those are
    // overwritten in place.
    void rasterCopy(int dx, int dy, int w, int h, const Surface& source, int sx, int sy,
                    RasterMode mode);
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

    // Called after every change of the picture, so a view can repaint.
    void setChangedCallback(std::function<void()> callback) { changed_ = std::move(callback); }

private:
    // Clips a copy from source to both surfaces; false when nothing is left.
    bool clip(int& dx, int& dy, int& w, int& h, const Surface& source, int& sx, int& sy) const;
    void notify()
    {
        if (changed_) changed_();
    }

    QImage image_;
    QPoint current_;
    QRgb textColour_ = 0xff000000;
    QFont font_;
    std::function<void()> changed_;
};

}  // namespace quorvane
