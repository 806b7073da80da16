// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Answers typed on the keyboard: a square's name ("e4") is a click on that
// square as soon as its digit is typed; a move written the usual way ("Qh7",
// "Rxe8+", "O-O", "e8=Q") is a click on its destination once Enter is
// pressed. A character that continues nothing that can be typed is ignored.
// A move typed whole that the position does not allow is refused before it
// is judged (refusal()), and so is a piece moved on the board where the
// rules do not let it go: both read the position with the same rules.

#include <QPoint>
#include <QString>
#include <optional>

#include "position/formats.h"

namespace quorvane {

// Why the move `typed` whole (as enter() took it) is refused on `grid`,
// white to move: "No white knight can move to f3.", "Rae1 is no legal move
// here.", "White cannot castle king side here."; empty when it is a legal
// move (or two like pieces can make it), and when the rules cannot read the
// board (a board made by hand without its kings), where it is judged as
// typed.
QString refusal(const QString& typed, const Position& grid);

// Why the piece on screen square `from` may not move to screen square `to`
// on `grid`, white to move: "The white knight on g1 cannot move to e5.";
// empty when it may, and when the rules cannot read the board.
QString refusal(QPoint from, QPoint to, const Position& grid);

class TypedMoves {
public:
    enum class Outcome {
        Ignored,  // the character starts or continues nothing
        Taken,    // kept; nothing to click yet
        Square,   // a square's name is complete: click square()
    };

    Outcome type(QChar character);
    // Enter: the screen square of a complete move, on `grid` for castling.
    // Empty when nothing was typed (Enter is then for someone else) and when
    // what was typed is no whole move, which is dropped; taken() tells them
    // apart.
    std::optional<QPoint> enter(const Position& grid);
    void erase();
    void clear();

    // Something is typed and waits for more or for Enter.
    bool pending() const { return !text_.isEmpty(); }
    QString text() const { return text_; }
    // The screen square of the last square typed or move entered.
    QPoint square() const { return square_; }

private:
    QString text_;
    QPoint square_;
    // The text is a square that was clicked already; what follows can only
    // finish it as a move ("e8" then "=Q"), and Enter adds no second click.
    bool clicked_ = false;
};

}  // namespace quorvane
