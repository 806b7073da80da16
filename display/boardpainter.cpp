// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/boardpainter.h"

#include "toolkit/toolkit.h"

namespace quorvane {

namespace {

// Squares are 46 pixels; the board starts 20 pixels in from the frame bands.
constexpr int kSquareSize = 46;
constexpr int kBoardOrigin = 20;
// A piece sits 2 pixels right of and below its square's corner.
constexpr int kPieceLeft = 22;
// Only the interior of a 48 x 48 sprite is copied; its one-pixel frame is not.
constexpr int kSpriteInterior = 46;

// The tints of the last move's squares.
constexpr QRgb kMarkOnWhite = qRgb(246, 238, 140);
constexpr QRgb kMarkOnGrey = qRgb(204, 196, 96);

constexpr int kBlack = 0;
constexpr int kLightGrey = 7;
constexpr int kBrightWhite = 15;

void copyWhole(Surface& target, const Surface& source)
{
    target.rasterCopy(0, 0, source.width(), source.height(), source, 0, 0, RasterMode::Copy);
}

}  // namespace

BoardPainter::BoardPainter(Toolkit& toolkit, const SpriteSet& sprites)
    // Four blank surfaces alike, at the sprites' scale: one picture, shared
    // until each is drawn on.
    : PicBoard(414, 414, Surface::kDarkGrey, sprites.scale()),
      picWorkBoard(PicBoard),
      picWork(PicBoard),
      picBack(PicBoard),
      toolkit_(toolkit),
      sprites_(sprites)
{
    PicBoard.keepDrawings(true);
}

void BoardPainter::DrawRollUpBoard()
{
    toolkit_.processEvents();
    drawEmptyBoard();
}

void BoardPainter::setDeviceScale(qreal scale)
{
    if (scale == PicBoard.scale()) return;
    ++surfacesMade_;
    auto drawings = PicBoard.takeDrawings();
    const Surface blank(PicBoard.width(), PicBoard.height(), Surface::kDarkGrey, scale);
    for (Surface* surface : {&PicBoard, &picWorkBoard, &picWork, &picBack})
        surface->shareFrom(blank);
    if (boardDrawn_) drawEmptyBoard();
    if (lastShown_) ShowCBoard(*lastShown_);
    for (const auto& drawing : drawings) drawing(PicBoard);
}

void BoardPainter::drawEmptyBoard()
{
    boardDrawn_ = true;
    SquareColor = 1;

    // The shapes are drawn on picBack and the other three surfaces then take
    // its picture whole, so all four end up alike. picBack keeps the empty
    // board for as long as nothing else is drawn on it (surfaces made anew
    // at another scale are blank): then the shapes are not drawn again, and
    // only the square colour takes its turns.
    const bool drawOnBack = picBack.changeStamp() != emptyBoardStamp_;
    // A surface that shares picBack's picture (the blank one of a new
    // painter) lets go of it first, so that it is drawn on in place, and
    // shares it again after; a surface with pixels of its own keeps them and
    // takes a copy, so that the next position shown is drawn into them and
    // not into a new picture.
    Surface* const others[] = {&PicBoard, &picWorkBoard, &picWork};
    bool shared[3] = {};
    for (int i = 0; i < 3 && drawOnBack; ++i) {
        shared[i] = others[i]->sharesPixelsWith(picBack);
        if (shared[i]) others[i]->shareFrom(Surface(0, 0, Surface::kDarkGrey, picBack.scale()));
    }
    const auto fillBack = [this, drawOnBack](int x1, int y1, int x2, int y2, int colour) {
        if (drawOnBack) picBack.fillBox(x1, y1, x2, y2, paletteColour(colour));
    };

    fillBack(0, 0, 8, picBack.height(), kBlack);
    fillBack(0, 0, picBack.width(), 8, kBlack);
    fillBack(28, 28, 396, 396, kBlack);

    // The colour flips once per column and once per square, which gives the
    // chequer: bright white where X + Y is even. Each box is one pixel larger
    // than a square; the next square drawn covers the overlap.
    for (int X = 1; X <= 8; ++X) {
        ChangeRollSquareColor();
        for (int Y = 1; Y <= 8; ++Y) {
            ChangeRollSquareColor();
            const int left = kBoardOrigin + kSquareSize * (X - 1);
            const int top = kBoardOrigin + kSquareSize * (Y - 1);
            fillBack(left, top, left + kSquareSize, top + kSquareSize, SquareColor);
        }
    }
    emptyBoardStamp_ = picBack.changeStamp();
    for (int i = 0; i < 3; ++i) {
        if (shared[i])
            others[i]->shareFrom(picBack);
        else if (!others[i]->sharesPixelsWith(picBack))
            copyWhole(*others[i], picBack);
    }
}

void BoardPainter::ChangeRollSquareColor()
{
    SquareColor = SquareColor == kLightGrey ? kBrightWhite : kLightGrey;
}

void BoardPainter::setView(const SideView& view)
{
    if (view == view_) return;
    view_ = view;
    lastShown_.reset();
}

QPoint BoardPainter::squareCorner(int X, int Y) const
{
    const QPoint drawn = view_.drawnSquare(QPoint(X, Y));
    return QPoint(kBoardOrigin + kSquareSize * (drawn.x() - 1),
                  kBoardOrigin + kSquareSize * (drawn.y() - 1));
}

void BoardPainter::ShowCBoard(const Position& BoardGrid)
{
    // Nothing to compose when the three surfaces still hold this position:
    // a move shows its last position again for a pawn's promotion, which
    // most moves are not.
    if (lastShown_ == BoardGrid && marked_ == markedWhenShown_ &&
        surfaceStamps() == stampsWhenShown_)
        return;
    // Composed off-screen and shown in one copy, so a half-drawn position is
    // never on the visible board.
    lastShown_ = BoardGrid;
    markedWhenShown_ = marked_;
    copyWhole(picWork, picBack);
    for (const auto& [r, c] : marked_) {
        const QPoint corner = squareCorner(c, 9 - r);
        const QPoint drawn = view_.drawnSquare(QPoint(c, 9 - r));
        // The tint keeps the chequer: a lighter one on the white squares.
        const bool whiteSquare = (drawn.x() + drawn.y()) % 2 == 0;
        picWork.fillBox(corner.x(), corner.y(), corner.x() + kSquareSize - 1,
                        corner.y() + kSquareSize - 1, whiteSquare ? kMarkOnWhite : kMarkOnGrey);
    }
    for (int c = 1; c <= 8; ++c) {
        for (int r = 1; r <= 8; ++r) {
            const SpritePair* pair = sprites_.forLetter(view_.realPiece(BoardGrid(r, c)));
            if (!pair) continue;
            // Where the view draws square (c, 9 - r); as stored, 2 pixels
            // in from the corner of column c, row r counted from the bottom.
            const QPoint corner = squareCorner(c, 9 - r);
            drawSprite(picWork, corner.x() + kPieceLeft - kBoardOrigin,
                       corner.y() + kPieceLeft - kBoardOrigin, *pair);
        }
    }
    copyWhole(PicBoard, picWork);
    stampsWhenShown_ = surfaceStamps();
}

void BoardPainter::setMarkedSquares(std::vector<std::pair<int, int>> squares)
{
    marked_ = std::move(squares);
}

void BoardPainter::drawSprite(Surface& target, int x, int y, const SpritePair& pair)
{
    // The mask clears the piece's pixels to black and keeps the square around
    // it; the image then puts the piece's colours into the cleared pixels.
    target.maskedCopy(x, y, kSpriteInterior, kSpriteInterior, pair.mask, pair.image, 1, 1);
}

}  // namespace quorvane
