// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/sprites.h"

namespace quorvane::test {

QRgb pieceColour(QChar letter)
{
    for (size_t i = 0; i < SpriteSet::kLetters.size(); ++i) {
        // Only red varies, by the letter's place in kLetters: index 0 gives 20, index 3 gives 50.
        if (letter == QChar(SpriteSet::kLetters[i]))
            return qRgb(20 + 10 * static_cast<int>(i), 100, 200);
    }
    // qRgb makes opaque colours, so 0, which is fully transparent, can never equal a piece's
    // colour.
    return 0;
}

SpriteSet syntheticSprites()
{
    constexpr QRgb kBlack = 0xff000000;
    SpriteSet sprites;
    for (char16_t letter : SpriteSet::kLetters) {
        SpritePair* pair = sprites.forLetter(QChar(letter));
        pair->mask.outlineBox(0, 0, 47, 47, kBlack);
        pair->image.outlineBox(0, 0, 47, 47, 0xffff0000);
        pair->mask.fillBox(1, 1, 10, 10, kBlack);
        pair->image.fillBox(1, 1, 10, 10, pieceColour(QChar(letter)));
    }
    return sprites;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        // The comparison is exact, alpha included: one step in one channel counts the pixel. Both
        // loops follow the size of `a`.
        for (int x = 0; x < a.width(); ++x) count += (a.pixel(x, y) != b.pixel(x, y));
    }
    return count;
}

}  // namespace quorvane::test
