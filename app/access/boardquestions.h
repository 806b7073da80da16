// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Questions a player asks of the board instead of looking at it, typed after
// "/" and answered in words: where a kind of piece stands, what stands on a
// file or a rank, what stands on a square and which pieces attack it, the
// last move, the material, and whose move it is. Nothing here changes the
// training: an answer only reads the position.

#include <QString>

#include "position/formats.h"

namespace quorvane {

// What the board cannot tell by itself.
struct BoardFacts {
    Position position;
    // White moves left to mate on the test's line; 0 once it is over.
    int mateIn = 0;
    // The side to move is black: the position is the real one of a test of
    // black's.
    bool blackToMove = false;
    // The last move played on the board, written the usual way with its
    // side ("Black played Kh8."); empty before any.
    QString lastMove;
};

// The answer to `question`, the text after "/": "K" (a piece letter in upper
// case), "a" (a file), "1" (a rank), "e4" (a square), "l", "m", "w" or "?".
// Anything else is answered with the list of questions.
QString answerQuestion(const QString& question, const BoardFacts& facts);

// "/K /Q /R /B /N /P: where the pieces of that kind stand. ..."
QString questionList();

// The pieces that attack (row, column), as "knight f3, pawn e3" for one
// side: white's when `white`, else black's; "none" when there is none.
QString attackersOf(const Position& grid, int row, int column, bool white);

}  // namespace quorvane
