// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the board of a test is drawn and named. Every test is stored with
// white to move: one whose source had black to move is stored as its
// mirror, colours swapped and ranks reversed. Shown in true colours the
// mirror is undone; turned, the board is seen from black's side, rank 8 at
// the bottom and file h on the left. The training works on the stored board
// throughout; the view is applied only where a square is drawn, clicked,
// typed or named.

#include <QPoint>
#include <QString>

#include "position/formats.h"

namespace quorvane {

// Which side the player wants at the bottom of the board.
enum class BoardSide {
    SideToMove,  // the side to move, in true colours
    White,       // white, a test of black's shown as its mirror with white to move
    Black,       // black, in true colours
};

class SideView {
public:
    // The stored board as it stands: white at the bottom, white to move.
    SideView() = default;
    // The view of a test, stored as the mirror of black's position or not,
    // for a player who wants `side` at the bottom.
    SideView(bool storedMirrored, BoardSide side);

    // The stored board is the mirror of the real one and is shown, and
    // named, as the real one: the player is black.
    bool trueColours() const { return trueColours_; }
    // Black at the bottom.
    bool turned() const { return turned_; }

    // Screen squares, X from the left and Y from the top, 1 to 8: of the
    // stored board, of the real board seen from white, and as drawn.
    QPoint realSquare(QPoint stored) const;
    QPoint storedOfReal(QPoint real) const { return realSquare(real); }
    QPoint drawnSquare(QPoint stored) const;
    QPoint storedOfDrawn(QPoint drawn) const { return drawnSquare(drawn); }
    QPoint drawnOfReal(QPoint real) const;

    // The piece a stored letter stands for on the real board.
    QChar realPiece(QChar stored) const;
    // The real position, rows as the real ranks.
    Position realPosition(const Position& stored) const;

    // A text of the program's, written of the stored board (the player is
    // white, ranks as stored), as the real board says it: for a test in
    // true colours "white" and "black" trade places and every square named
    // in it ("e5", "Kf8", "exd5") has its rank reversed.
    QString named(const QString& text) const;

    bool operator==(const SideView&) const = default;

private:
    bool trueColours_ = false;
    bool turned_ = false;
};

}  // namespace quorvane
