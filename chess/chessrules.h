// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of chess, enough to read puzzles written by others: positions
// from FEN, legal moves, check and mate, moves in SAN and UCI. The puzzle
// importer needs them to turn a solution into a line it can trust; the
// trainer plays the stored line as written, and asks them (with the mate
// solver) only about a square that is not the line's.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "chess/movegen.h"

namespace quorvane::chess {

enum class Side { White, Black };

// Squares 0 to 63: a1 = 0, b1 = 1, ... h8 = 63.
inline int squareOf(int file, int rank)
{
    return rank * 8 + file;
}
inline int fileOf(int square)
{
    return square % 8;
}
inline int rankOf(int square)
{
    return square / 8;
}
QString squareName(int square);

struct Move {
    int from = -1;
    int to = -1;
    // The piece a pawn becomes, as a lower-case FEN letter; 0 for no promotion.
    char promotion = 0;
    bool castling = false;
    bool enPassant = false;
    bool operator==(const Move&) const = default;
};

// A position with everything FEN says about it. Pieces are FEN letters
// (upper case white, lower case black), '.' an empty square. It keeps its
// pieces as the move generator does, so the mate solver searches from it as
// it stands.
class Board {
public:
    // Reads a FEN; the move counters may be left out. On a position that
    // cannot arise or that engines refuse (a missing king, pawns on the
    // first or last rank, the side not to move in check) it returns nothing
    // and says why in *error.
    static std::optional<Board> fromFen(const QString& fen, QString* error = nullptr);
    QString fen() const;

    char at(int square) const
    {
        const int piece = bits_.board[square];
        return piece == movegen::kEmpty ? '.' : "PNBRQKpnbrqk"[piece];
    }
    Side sideToMove() const { return bits_.side == movegen::kWhite ? Side::White : Side::Black; }
    std::uint8_t castlingRights() const { return bits_.castling; }
    // The square a pawn may capture en passant on, or -1.
    int enPassantSquare() const { return enPassant_; }

    // The castling rights that the pieces on their home squares allow.
    std::uint8_t rightsTheBoardAllows() const;
    Board withCastlingRights(std::uint8_t rights) const;

    // In the order of the squares the pieces stand on, a1 first; a piece's
    // own moves in a fixed order of directions (a promotion's queen first),
    // and castling last. Rebuilt lines depend on it: it must not change.
    std::vector<Move> legalMoves() const;
    bool inCheck() const { return bits_.inCheck(); }
    bool isCheckmate() const { return inCheck() && !movegen::hasLegalMove(bits_); }
    Board after(const Move& move) const;

    // The same position seen from the other side: ranks reversed, colours
    // swapped, the other side to move.
    Board mirrored() const;

    // A legal move written in UCI ("e2e4", "e7e8q"), or nothing with the reason.
    std::optional<Move> parseUci(const QString& text, QString* error = nullptr) const;
    // A legal move written in SAN ("Nxf7+", "exd6", "O-O", "e8=Q#"), or
    // nothing with the reason (illegal or ambiguous).
    std::optional<Move> parseSan(const QString& text, QString* error = nullptr) const;
    static QString uci(const Move& move);

    // Leaf nodes of the legal move tree to the given depth.
    std::uint64_t perft(int depth) const;

    // The pieces as the move generator keeps them, for the mate solver.
    const movegen::Bitboards& bitboards() const { return bits_; }
    // The generator's form of a legal move of this position, and back.
    movegen::PackedMove packed(const Move& move) const;
    static Move unpacked(const movegen::PackedMove& move);

private:
    // A board of these pieces; the rest is set by the caller.
    static Board withPieces(const std::array<char, 64>& squares);
    // The legal moves in the generator's order.
    void legalPacked(movegen::PackedMoves& moves) const;
    // The one legal move from `from` to `to` with that promotion, if any.
    std::optional<Move> legalMove(int from, int to, char promotion) const;

    movegen::Bitboards bits_ = movegen::Bitboards::empty();
    // As FEN writes it: a square named by the FEN read is kept even where
    // no pawn can take, which the generator leaves out.
    int enPassant_ = -1;
    int halfmoves_ = 0;
    int fullmoves_ = 1;
};

}  // namespace quorvane::chess
