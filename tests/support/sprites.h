// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Artwork-free sprites, so pixel checks do not depend on the pictures.

#include "display/boardpainter.h"

namespace quorvane::test {

// The colour of a synthetic piece: a different one for every letter.
QRgb pieceColour(QChar letter);

// Each piece is a 10 x 10 block at the top-left of the interior, black in
// the mask and in the piece's colour in the image. The frame that must never
// be copied is painted so that copying it would show.
SpriteSet syntheticSprites();

// How many pixels of two pictures of one size differ.
int differingPixels(const QImage& a, const QImage& b);

}  // namespace quorvane::test
