// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sliding a piece across the board: the whole pixel path is worked out first
// with a one-pixel stepping rule, then every tenth point is shown as a frame,
// 10 ms apart, while pending window events run between frames.

#include <array>
#include <cstdint>

#include "display/boardpainter.h"

namespace quorvane {

class PieceAnimator {
public:
    PieceAnimator(BoardPainter& painter, Toolkit& toolkit);

    // Slides the piece mPiece from screen square (StartX, StartY) to
    // (endx, endy) of the stored board, drawn as the painter's view draws
    // them, over the board as PicBoard shows it now; returns when the
    // last frame has been shown. BoardGrid is not touched.
    void MovePiece(int StartX, int StartY, int endx, int endy, QChar mPiece);
    // One step of the path from (X1, Y1) towards (X2, Y2) into PointX, PointY.
    void getnew(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t Y2);
    // Fills the clip with the piece's mask and image; an unknown letter
    // leaves the clip as it was.
    void CopyPieceToClip(QChar chrPiece);
    // Plays the frames of the stored path.
    void FloatPiece();

    static constexpr int kPathSize = 1001;
    std::array<std::int16_t, kPathSize> PathX{};
    std::array<std::int16_t, kPathSize> PathY{};
    std::int16_t PathCount = 0;
    std::int16_t FrameIndex = 0;
    std::int16_t PointX = 0, PointY = 0;
    std::int16_t TargetX = 0, TargetY = 0;
    // Carried over from one animation to the next.
    std::int16_t SteepError = 0;
    std::int16_t ShallowError = 0;
    bool PieceInFlight = false;
    // The moving piece: image and mask, as a sprite pair.
    SpritePair picPieceClip;

private:
    BoardPainter& painter_;
    Toolkit& toolkit_;
};

}  // namespace quorvane
