// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/animation.h"

#include <QRect>
#include <cmath>
#include <cstdlib>

#include "toolkit/toolkit.h"

namespace quorvane {

namespace {

// The path of a square runs through a point 8 pixels right of and below its
// corner.
std::int16_t pathCoordinate(int square) { return static_cast<std::int16_t>(46 * square - 18); }

int sign(int value) { return (value > 0) - (value < 0); }

// Every tenth point of the path is a frame.
constexpr int kFrameStride = 10;
// Seconds between frames.
constexpr double kFrameWait = 0.010;
// The path ends once it is this close to the target.
constexpr double kArrivalDistance = 10.0;
constexpr int kSpriteInterior = 46;

}  // namespace

PieceAnimator::PieceAnimator(BoardPainter& painter, Toolkit& toolkit)
    : painter_(painter), toolkit_(toolkit)
{
}

void PieceAnimator::MovePiece(int StartX, int StartY, int endx, int endy, QChar mPiece)
{
    PieceInFlight = true;

    PathX.fill(0);
    PathY.fill(0);
    PathCount = 0;
    FrameIndex = 0;
    ShallowError = 0;

    // The squares where the painter's view draws them.
    const QPoint start = painter_.view().drawnSquare(QPoint(StartX, StartY));
    const QPoint end = painter_.view().drawnSquare(QPoint(endx, endy));
    TargetX = pathCoordinate(end.x());
    TargetY = pathCoordinate(end.y());
    PointX = pathCoordinate(start.x());
    PointY = pathCoordinate(start.y());

    // The whole path is worked out before the first frame. Between two
    // squares the distance rule always ends it within 322 steps; the step
    // limit, and the size of the path arrays, only matter for squares off
    // the board.
    const int steps = kPathSize - PointX;
    for (int step = 0; step < steps && PathCount < kPathSize; ++step) {
        getnew(PointX, PointY, TargetX, TargetY);
        PathX[PathCount] = PointX;
        PathY[PathCount] = PointY;
        ++PathCount;
        const double dx = PointX - TargetX;
        const double dy = PointY - TargetY;
        if (std::sqrt(dx * dx + dy * dy) < kArrivalDistance) break;
    }

    CopyPieceToClip(painter_.view().realPiece(mPiece));
    FloatPiece();

    PieceInFlight = false;
}

void PieceAnimator::getnew(std::int16_t X1, std::int16_t Y1, std::int16_t X2, std::int16_t Y2)
{
    const int dx = X2 - X1;
    const int dy = Y2 - Y1;
    const int sx = sign(dx);
    const int sy = sign(dy);
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    int x = X1;
    int y = Y1;

    if (ax >= ay) {
        ShallowError = static_cast<std::int16_t>(ShallowError + ay);
        if (ShallowError >= ax) {
            ShallowError = static_cast<std::int16_t>(ShallowError - ax);
            y += sy;
        }
        x += sx;
    } else {
        // Strictly greater: with SteepError carried over from the last
        // animation, the same steep move can come out a pixel different.
        SteepError = static_cast<std::int16_t>(SteepError + ax);
        if (SteepError > ay) {
            SteepError = static_cast<std::int16_t>(SteepError - ay);
            x += sx;
        }
        y += sy;
    }

    PointX = static_cast<std::int16_t>(x);
    PointY = static_cast<std::int16_t>(y);
}

void PieceAnimator::CopyPieceToClip(QChar chrPiece)
{
    const SpritePair* pair = painter_.sprites().forLetter(chrPiece);
    if (!pair) return;  // the last piece's sprites (or the placeholders) slide instead
    if (picPieceClip.image.scale() != pair->image.scale())
        picPieceClip = SpritePair(pair->image.scale());
    picPieceClip.mask.rasterCopy(1, 1, kSpriteInterior, kSpriteInterior, pair->mask, 1, 1,
                                 RasterMode::Copy);
    picPieceClip.image.rasterCopy(1, 1, kSpriteInterior, kSpriteInterior, pair->image, 1, 1,
                                  RasterMode::Copy);
}

void PieceAnimator::FloatPiece()
{
    Surface& board = painter_.PicBoard;
    Surface& snapshot = painter_.picWorkBoard;
    Surface& work = painter_.picWork;

    // The caller has shown the position without the moving piece. Every
    // frame is that picture with the piece at the frame's point; from one
    // frame to the next only the rectangle around the piece's last and new
    // places changes, so only it is composed on picWork and shown.
    const auto takeSnapshot = [&] {
        snapshot.rasterCopy(0, 0, board.width(), board.height(), board, 0, 0, RasterMode::Copy);
    };
    takeSnapshot();
    int surfacesMade = painter_.surfacesMade();
    QRect last;

    for (FrameIndex = 0; FrameIndex < PathCount;
         FrameIndex = static_cast<std::int16_t>(FrameIndex + kFrameStride)) {
        if (painter_.surfacesMade() != surfacesMade) {
            // The window moved to a screen of another scale between two
            // frames (and perhaps back again) and the board was drawn anew,
            // the snapshot with it.
            takeSnapshot();
            surfacesMade = painter_.surfacesMade();
            last = QRect();
        }
        const QRect piece(PathX[FrameIndex], PathY[FrameIndex], kSpriteInterior, kSpriteInterior);
        const QRect shown = last.isNull() ? piece : last.united(piece);
        work.rasterCopy(shown.x(), shown.y(), shown.width(), shown.height(), snapshot, shown.x(),
                        shown.y(), RasterMode::Copy);
        BoardPainter::drawSprite(work, piece.x(), piece.y(), picPieceClip);
        board.rasterCopy(shown.x(), shown.y(), shown.width(), shown.height(), work, shown.x(),
                         shown.y(), RasterMode::Copy);
        last = piece;

        // Other window events run while the frame stays on screen; board
        // clicks among them see PieceInFlight and are ignored.
        toolkit_.waitProcessingEvents(kFrameWait);
    }
}

}  // namespace quorvane
