// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The shared vocabulary of the training board: the current position, the
// board and moves texts as the puzzle database stores them, the line held in
// memory, and the two square numberings.
//
// Rows and columns run 1 to 8, row 1 at the bottom (white's first rank),
// column 1 at the left. Screen squares count X = column from the left and
// Y = 9 - row from the top.

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

namespace quorvane {

// Removes blanks, and only blanks, at both ends: the stored texts are padded
// with spaces, and any other character belongs to the text.
QString trimBlanks(const QString& text);

// Piece letters: lower case white, upper case black; 'c' king, 'q' queen,
// 'r' rook, 'b' bishop, 'k' knight, 'p' pawn; '*' an empty square.
inline constexpr QChar kEmptySquare = u'*';

// Length of one puzzle record, and so of the buffer the line is read into.
inline constexpr int kMovesTextLength = 459;
// Entries read from a moves text, five characters each.
inline constexpr int kMoveListSize = 79;
inline constexpr int kBoardTextLength = 64;

// A position, addressed (row, column), both 1 to 8; the trainer holds the
// current one as BoardGrid.
// Any character is carried; only the piece letters are drawn.
class Position {
public:
    Position() { fill(u' '); }
    QChar& operator()(int row, int column) { return cells_[index(row, column)]; }
    QChar operator()(int row, int column) const { return cells_[index(row, column)]; }
    void fill(QChar c) { cells_.fill(c); }
    bool operator==(const Position&) const = default;

    // Reads a board text: eight characters a row, bottom row first. Characters
    // past the 64th are ignored; a missing one leaves a space in its cell.
    static Position fromBoardText(const QString& boardText);

private:
    static int index(int row, int column) { return (row - 1) * 8 + (column - 1); }
    std::array<QChar, 64> cells_;
};

// One entry of a line as read from MoveList: the text with blanks removed at
// both ends and, when it is a move, its four digits r1 c1 r2 c2.
struct MoveEntry {
    QString text;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;

    static MoveEntry parse(const QString& cell);

    // Exactly "0": the line ended with a reply of black.
    bool isReplyEnd() const { return text == QStringLiteral("0"); }
    // Four digits, each 1 to 8: a move that can be played on the board.
    bool isMove() const;

    int startX() const { return c1; }
    int startY() const { return 9 - r1; }
    int endX() const { return c2; }
    int endY() const { return 9 - r2; }
    // The entry's destination is screen square (x, y).
    bool landsOn(int x, int y) const { return c2 == x && r2 == 9 - y; }
};

// The line of the current puzzle: MovesText, MoveList and MoveIndex.
struct Line {
    QString MovesText = QString(kMovesTextLength, u' ');
    // Cells 1 to 79 (cell 0 is unused); each holds four characters and a space.
    std::array<QString, kMoveListSize + 1> MoveList;
    // The last entry taken from MoveList; 0 before the first move.
    std::int16_t MoveIndex = 0;

    Line();
    // Copies a moves text into MovesText and splits it into MoveList.
    void load(const QString& movesText);
    // Entry i, 1 to 79; anything outside reads as a blank entry.
    MoveEntry entry(int i) const;
    // Takes the next entry: MoveIndex is raised first.
    MoveEntry next() { ++MoveIndex; return entry(MoveIndex); }
    // Reads the entry after MoveIndex without taking it.
    MoveEntry peek() const { return entry(MoveIndex + 1); }
};

}  // namespace quorvane
