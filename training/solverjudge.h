// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exact mate solver asked about the test on the board: whether a square
// that is not the line's still mates in the moves left (and the line that
// then follows, black defending longest), and how black refutes a move that
// does not. It speaks only of a test it can read: a board that is a position
// of chess with white to move, and the rest of the line its legal moves,
// ending with white's mate in at most four moves. Any other test is judged
// against its line alone, as it always was.
//
// The board text says nothing of castling or of the last move: white may
// castle where the king and rook stand at home, black may not (the line has
// no entry for black's castling), and no pawn may be taken en passant
// before the line makes one possible.

#include <QString>
#include <QStringList>
#include <optional>

#include "chess/chessrules.h"
#include "chess/matesolver.h"
#include "position/formats.h"

namespace quorvane {

// What the solver says of a click on screen square (x, y).
struct SquareVerdict {
    enum Kind {
        // The test is not one the solver can read, or the square is the line's.
        Unjudged,
        // A move of white to the square mates within the moves left.
        Mates,
        // No white piece can move to the square.
        Unreachable,
        // No move of white to the square mates in time; refute() tells how
        // black answers the first of them.
        Refuted,
    };
    Kind kind = Unjudged;
    // The white moves still to make, the next one counted.
    int movesLeft = 0;
    // Mates: the entries that take the place of the rest of the line, the
    // user's move first, castling rooks' entries included.
    QStringList entries;
    // Refuted: the position and the wrong move; after refute(), the wrong
    // move and black's answer written ("Qh5", "Kf8"), as entries, and the
    // positions after each. A wrong move that stalemates has no answer.
    std::optional<chess::Board> board;
    chess::Move wrong;
    QString wrongName;
    QString answerName;
    MoveEntry wrongEntry;
    MoveEntry answerEntry;
    Position afterWrong;
    Position afterAnswer;
    bool stalemate = false;
};

// The position of a board text with white to move, as the solver reads it,
// or nothing when it is none (a missing king, stray letters, black in check).
// `enPassant`, when given, is the square a pawn of white may take on en
// passant, which a board text cannot tell.
std::optional<chess::Board> solverBoard(const Position& grid, const QString& enPassant = {});

// The board text of a position, in the trainer's letters.
Position gridOf(const chess::Board& board);

// The legal move an entry names on `board` (a pawn reaching the last row
// becomes a queen, as the trainer makes it), or nothing.
std::optional<chess::Move> moveOfEntry(const chess::Board& board, const MoveEntry& entry);

// A move written the usual way, with its check or mate sign: "Nf6+",
// "Rxe8#", "exd6", "e8=Q+", "O-O"; the file or rank tells like pieces apart.
QString writtenMove(const chess::Board& board, const chess::Move& move);

class SolverJudge {
public:
    SolverJudge();

    // The solver's word on a click on screen square (x, y) when the line's
    // next entry, after `line.MoveIndex`, is white's move on `grid`.
    // When the player moved a piece itself, (fromX, fromY) is its screen
    // square and only its moves count; 0: any white piece's.
    SquareVerdict judge(const Position& grid, const Line& line, int x, int y, int fromX = 0,
                        int fromY = 0);
    // Black's refutation of a Refuted verdict's wrong move: the first reply
    // after which no mate in the moves left remains.
    void refute(SquareVerdict& verdict);

    // The line's next move written with its sign ("Nf6+"), when the solver
    // can read the test; empty otherwise.
    QString nextMoveName(const Position& grid, const Line& line);

    chess::MateSolver& solver() { return solver_; }

private:
    // The entries from `move`, which mates within n, to the mate.
    std::optional<QStringList> lineAfter(const chess::Board& board, const chess::Move& move, int n);

    chess::MateSolver solver_;
};

}  // namespace quorvane
