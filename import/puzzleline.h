// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Turning a puzzle read from a file into what the trainer can hold: a
// position with white to move and a line of white moves and black replies
// that ends in mate, within what the board and moves texts can say.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "chess/chessrules.h"
#include "chess/matesolver.h"
#include "import/puzzlesource.h"

namespace quorvane::import {

// Which proven mates a collection keeps: those where one square alone mates
// in time at every white move, or every one, however many squares mate.
enum class KeyRule { Unique, Any };

struct PuzzleLine {
    chess::Board start;              // white to move
    std::vector<chess::Move> moves;  // white first, ends with white's mating move
    int depth = 0;                   // white moves in the line
    bool mirrored = false;           // the source had black to move
    // The opponent's move that led to the start, and the position before
    // it, on the board the line is on (mirrored with it); none when the
    // source does not know it.
    struct MoveBefore {
        chess::Board board;
        chess::Move move;
    };
    std::optional<MoveBefore> before;
    // How many squares mate in time at each white move of the line, as the
    // proof counted them; empty for a line not proven.
    std::vector<int> keys;
};

// The squares that mate at each white move, as a manifest writes them:
// "2,1" (two squares at the first move, one at the second).
QString keysText(const std::vector<int>& keys);

// The move on the mirrored board (Board::mirrored): ranks reversed.
chess::Move mirroredMove(chess::Move move);

// Plays the source's moves from its position with our own rules. Fails with
// the reason when the FEN or a move is illegal or ambiguous, when the line
// does not end in mate, when its length contradicts the stated depth, or when
// the record format cannot express it.
bool prepareLine(const SourcePuzzle& source, PuzzleLine* line, QString* error);

// Why the board and moves texts cannot carry this line, or an empty text.
QString formatLimit(const PuzzleLine& line);

// Rebuilds the line with the mate solver: at every white move the source's
// move keeps the shortest mate (else the first move that does), every black
// reply is a longest defence (the source's on a tie, else the first in our
// rules' order), and the whole is a mate in the stated depth and no shorter.
// With KeyRule::Unique exactly one destination square keeps the mate at
// every white move; with KeyRule::Any the squares that do are counted in
// the line's keys. The verdict and the line are exact: the same on every
// run, whatever the solver was asked before.
bool verifyLine(chess::MateSolver& solver, PuzzleLine* line, QString* error,
                KeyRule rule = KeyRule::Unique);

// The line verified as above, and verified again with castling allowed
// where the board suggests it, since the board text carries no castling
// rights: the solution must be the same either way. The keys counted are
// those of the board as the trainer holds it, without castling.
bool proveLine(chess::MateSolver& solver, PuzzleLine* line, QString* error,
               KeyRule rule = KeyRule::Unique);

// The 459-byte record of a puzzle file: moves text in 395 characters, then
// the board text in 64.
QByteArray cmateRecord(const PuzzleLine& line);

// The fields that end the line's manifest line: its side when the source
// had black to move, and the move before with the board before it, as the
// trainer reads them (store/testsides.h); none for a line of white's
// without a move before.
QStringList sideFields(const PuzzleLine& line);

// Entries the moves text needs, the castling rook's entries included.
int entryCount(const PuzzleLine& line);

}  // namespace quorvane::import
