// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The board in words, for a screen reader and for typed answers: square
// names of a board seen from white (white at the bottom, file a at the
// left), a position read out piece by piece, and a move of the line written
// the usual way. The callers hand them the real board of the test, or the
// stored one and name the result through the test's SideView.

#include <QString>

#include "position/formats.h"

namespace quorvane {

// The board letter of white's piece of a kind named by its usual letter
// ('N' gives 'k'); a null character for a letter that names no piece.
QChar boardLetter(QChar usualLetter);

// "knight", or "knights" when `plural`, for a board letter of either side;
// empty for a square without a piece.
QString pieceKindName(QChar piece, bool plural = false);

// "e4" for screen square (x, y); x and y run 1 to 8.
QString squareName(int x, int y);

// "white pawn", or empty for an empty square.
QString pieceText(const Position& grid, int x, int y);

// "e4, white pawn" or "e4, empty".
QString squareText(const Position& grid, int x, int y);

// "White: king g1, rook a1, pawns f2 g2 h2. Black: king g8, queen d8."
// Pieces in the order king, queen, rooks, bishops, knights, pawns; squares
// rank by rank from the first, files from a.
QString describePosition(const Position& grid);

// The move of an entry on the position before it is played, written the
// usual way ("Kh8", "Rxe8", "exd5", "e8=Q", "O-O"), without check marks or
// the file or rank that tells two like pieces apart.
QString moveText(const Position& before, const MoveEntry& move);

}  // namespace quorvane
