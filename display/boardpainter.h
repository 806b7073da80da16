// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The board painter: the empty board with its frame bands, shadow and
// chequer, and the pieces of BoardGrid composed over it off-screen with
// mask-and-invert sprites, then shown on the visible board in one copy.

#include <QPoint>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "display/surface.h"
#include "position/formats.h"
#include "position/sideview.h"

namespace quorvane {

class Toolkit;

// One kind of piece: element 0 is the image, element 1 the mask. Both are
// 48 x 48; only the 46 x 46 interior at (1, 1) is ever copied. The mask is
// white where the square shows through and black where the piece is; the
// image is black where the square shows through. Both are at the scale of
// the board they are drawn on.
struct SpritePair {
    // A placeholder, which leaves a square bare: the image all black and the
    // mask all white.
    explicit SpritePair(qreal scale = 1.0);
    SpritePair(Surface image, Surface mask) : image(std::move(image)), mask(std::move(mask)) {}
    Surface image;
    Surface mask;
};

// The twelve sprite pairs, looked up by piece letter.
class SpriteSet {
public:
    // The pictures built into the program. At scale 1 the pictures drawn
    // for it pixel by pixel; at any other scale the pieces are rendered from
    // their drawings at 48 x scale device pixels, so their edges stay smooth.
    static SpriteSet fromResources(qreal scale = 1.0);
    // The pieces rendered from their drawings at scale, as fromResources()
    // makes them at any scale other than 1; safe on any thread.
    static SpriteSet rendered(qreal scale);
    // Starts a set at scale for the next fromResources() (main thread only)
    // and returns the work that renders it, to be run once on another
    // thread. The next fromResources() at that scale waits for that work and
    // gives its set; at another scale it leaves it.
    static std::function<void()> renderAhead(qreal scale);

    qreal scale() const { return pairs_[0].image.scale(); }

    // The pair for a piece letter of the letter table, or nullptr for any
    // other character (the empty-square mark included). Exact, case-sensitive.
    const SpritePair* forLetter(QChar letter) const;
    SpritePair* forLetter(QChar letter)
    {
        return const_cast<SpritePair*>(std::as_const(*this).forLetter(letter));
    }

    // The letters in the order the letter table tests them.
    static constexpr std::array<char16_t, 12> kLetters = {u'c', u'q', u'r', u'p', u'k', u'C',
                                                          u'Q', u'R', u'P', u'K', u'B', u'b'};

private:
    std::array<SpritePair, 12> pairs_;
};

class BoardPainter {
public:
    // The surfaces start blank, at the scale of the sprites.
    BoardPainter(Toolkit& toolkit, const SpriteSet& sprites);

    // Draws the empty board on all four surfaces.
    void DrawRollUpBoard();
    // Makes the four surfaces again at another scale (device pixels per
    // pixel) and draws on them what they showed: the empty board, the last
    // position shown, and the boxes and texts drawn on PicBoard since. The
    // sprites must be at that scale already.
    void setDeviceScale(qreal scale);
    // How many times the surfaces were made anew at another scale: what was
    // copied from them before holds nothing of what they show now.
    int surfacesMade() const { return surfacesMade_; }
    // Composes BoardGrid on picWork over picBack and copies it onto PicBoard.
    // When the last position shown was this one and none of the three has
    // changed since, they hold that picture already and are left as they are.
    void ShowCBoard(const Position& BoardGrid);
    void ChangeRollSquareColor();
    // The squares of the last moves played, (row, column): every position
    // shown from now on has them tinted under the pieces, until they change.
    void setMarkedSquares(std::vector<std::pair<int, int>> squares);
    const std::vector<std::pair<int, int>>& markedSquares() const { return marked_; }

    // How the stored board is drawn: turned, in true colours or as stored.
    // The next ShowCBoard draws it so.
    void setView(const SideView& view);
    const SideView& view() const { return view_; }
    // The top-left pixel of screen square (X, Y) of the stored board, where
    // the view draws it.
    QPoint squareCorner(int X, int Y) const;

    // Draws one piece with its top-left corner at (x, y) of target.
    static void drawSprite(Surface& target, int x, int y, const SpritePair& pair);

    const SpriteSet& sprites() const { return sprites_; }

    // The visible board and the three off-screen surfaces, 414 x 414 each.
    Surface PicBoard;
    Surface picWorkBoard;
    Surface picWork;
    Surface picBack;
    std::int16_t SquareColor = 0;

private:
    // DrawRollUpBoard without its pending events.
    void drawEmptyBoard();

    Toolkit& toolkit_;
    const SpriteSet& sprites_;
    bool boardDrawn_ = false;
    int surfacesMade_ = 0;
    std::optional<Position> lastShown_;
    SideView view_;
    std::vector<std::pair<int, int>> marked_;
    std::vector<std::pair<int, int>> markedWhenShown_;
    // The change stamp of picBack when the empty board was last drawn on
    // it; none before the first drawing.
    std::optional<std::uint64_t> emptyBoardStamp_;
    // The change stamps of PicBoard, picWork and picBack when the last position
    // shown was composed.
    std::array<std::uint64_t, 3> stampsWhenShown_{};
    std::array<std::uint64_t, 3> surfaceStamps() const
    {
        return {PicBoard.changeStamp(), picWork.changeStamp(), picBack.changeStamp()};
    }
};

}  // namespace quorvane
