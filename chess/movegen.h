// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one move generator: bitboards for the attacks, a square table for
// what stands where, and a hash key for the mate solver's table of
// positions already decided. The rules' Board (chessrules.h) is built on
// it, and the mate solver searches with it directly: a copy, a move played
// and a test of the king is all a node costs. Everything here is inline,
// as the solver's inner loops need it.

#include <bit>
#include <cstdint>
#include <cstring>

namespace quorvane::chess {

// Castling rights, as in FEN.
enum CastlingRight : std::uint8_t {
    WhiteKingSide = 1,
    WhiteQueenSide = 2,
    BlackKingSide = 4,
    BlackQueenSide = 8,
};

namespace movegen {

using Bitboard = std::uint64_t;

enum Kind : std::uint8_t { Pawn, Knight, Bishop, Rook, Queen, King, NoKind };
constexpr int kWhite = 0;
constexpr int kBlack = 1;
constexpr std::int8_t kEmpty = -1;

constexpr Bitboard bit(int square)
{
    return Bitboard(1) << square;
}
inline int lowest(Bitboard b)
{
    return std::countr_zero(b);
}
inline int highest(Bitboard b)
{
    return 63 - std::countl_zero(b);
}
inline int popLowest(Bitboard& b)
{
    const int s = lowest(b);
    b &= b - 1;
    return s;
}

// Rays in the order north, east, north-east, north-west (squares rising),
// then south, west, south-east, south-west (squares falling).
constexpr int kRayStep[8][2] = {{0, 1},  {1, 0},  {1, 1},  {-1, 1},
                                {0, -1}, {-1, 0}, {1, -1}, {-1, -1}};

struct Tables {
    Bitboard knight[64]{}, king[64]{};
    Bitboard pawn[2][64]{};  // the squares a pawn of that colour on a square attacks
    Bitboard ray[8][64]{};
    std::uint64_t piece[2][6][64]{};
    std::uint64_t castling[16]{};
    std::uint64_t enPassantFile[8]{};
    std::uint64_t blackToMove = 0;
    std::uint8_t castlingKept[64]{};  // the rights a move from or to a square keeps
};

constexpr Tables makeTables()
{
    Tables t;
    auto onBoard = [](int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; };
    constexpr int knightSteps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                       {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int sq = 0; sq < 64; ++sq) {
        const int f = sq % 8, r = sq / 8;
        for (const auto& d : knightSteps)
            if (onBoard(f + d[0], r + d[1])) t.knight[sq] |= bit((r + d[1]) * 8 + f + d[0]);
        for (const auto& d : kRayStep) {
            if (onBoard(f + d[0], r + d[1])) t.king[sq] |= bit((r + d[1]) * 8 + f + d[0]);
        }
        for (int df : {-1, 1}) {
            if (onBoard(f + df, r + 1)) t.pawn[kWhite][sq] |= bit((r + 1) * 8 + f + df);
            if (onBoard(f + df, r - 1)) t.pawn[kBlack][sq] |= bit((r - 1) * 8 + f + df);
        }
        for (int d = 0; d < 8; ++d)
            for (int ff = f + kRayStep[d][0], rr = r + kRayStep[d][1]; onBoard(ff, rr);
                 ff += kRayStep[d][0], rr += kRayStep[d][1])
                t.ray[d][sq] |= bit(rr * 8 + ff);
        t.castlingKept[sq] = 15;
    }
    t.castlingKept[4] = 15 & ~(WhiteKingSide | WhiteQueenSide);
    t.castlingKept[7] = 15 & ~WhiteKingSide;
    t.castlingKept[0] = 15 & ~WhiteQueenSide;
    t.castlingKept[60] = 15 & ~(BlackKingSide | BlackQueenSide);
    t.castlingKept[63] = 15 & ~BlackKingSide;
    t.castlingKept[56] = 15 & ~BlackQueenSide;

    // Fixed keys (splitmix64 from a fixed seed): the same on every run.
    std::uint64_t seed = 0x51a7e5c0ffee1234ULL;
    auto next = [&seed] {
        std::uint64_t z = (seed += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    };
    for (auto& colour : t.piece)
        for (auto& kind : colour)
            for (auto& key : kind) key = next();
    for (int i = 1; i < 16; ++i) t.castling[i] = next();
    for (auto& key : t.enPassantFile) key = next();
    t.blackToMove = next();
    return t;
}

inline constexpr Tables kTables = makeTables();

inline Bitboard slide(int first, int last, int square, Bitboard occupied)
{
    Bitboard attacks = 0;
    for (int d = first; d < last; ++d) {
        Bitboard ray = kTables.ray[d][square];
        if (const Bitboard blockers = ray & occupied) {
            const int stop = d < 4 ? lowest(blockers) : highest(blockers);
            ray ^= kTables.ray[d][stop];
        }
        attacks |= ray;
    }
    return attacks;
}
inline Bitboard rookAttacks(int square, Bitboard occupied)
{
    return slide(0, 2, square, occupied) | slide(4, 6, square, occupied);
}
inline Bitboard bishopAttacks(int square, Bitboard occupied)
{
    return slide(2, 4, square, occupied) | slide(6, 8, square, occupied);
}

// A move as the generator makes it: squares, the kind a pawn becomes, and
// what else the move does.
struct PackedMove {
    std::uint8_t from = 0, to = 0;
    std::uint8_t promotion = NoKind;
    std::uint8_t flags = 0;
    bool operator==(const PackedMove&) const = default;
};
enum MoveFlag : std::uint8_t { Castles = 1, EnPassant = 2, DoubleStep = 4 };

// A position as the generator keeps it. It is a plain aggregate, copied
// once for every move tried; empty() gives one with nothing on it.
struct Bitboards {
    Bitboard pieces[2][6];
    Bitboard occupied[2];
    std::uint64_t key;
    std::int8_t board[64];  // colour * 6 + kind, or kEmpty
    std::uint8_t side;
    std::uint8_t castling;
    std::int8_t enPassant;  // -1 when no pawn can take en passant
    std::uint8_t king[2];

    static Bitboards empty()
    {
        Bitboards b;
        std::memset(&b, 0, sizeof b);
        std::memset(b.board, kEmpty, sizeof b.board);
        b.enPassant = -1;
        return b;
    }

    Bitboard all() const { return occupied[0] | occupied[1]; }

    // The pieces of `by` that attack `square`.
    Bitboard attackers(int square, int by) const
    {
        const Bitboard occ = all();
        const Bitboard* p = pieces[by];
        return (kTables.pawn[by ^ 1][square] & p[Pawn]) | (kTables.knight[square] & p[Knight]) |
               (kTables.king[square] & p[King]) |
               (bishopAttacks(square, occ) & (p[Bishop] | p[Queen])) |
               (rookAttacks(square, occ) & (p[Rook] | p[Queen]));
    }
    bool attackedBy(int square, int by) const
    {
        const Bitboard occ = all();
        const Bitboard* p = pieces[by];
        return (kTables.pawn[by ^ 1][square] & p[Pawn]) || (kTables.knight[square] & p[Knight]) ||
               (kTables.king[square] & p[King]) ||
               (bishopAttacks(square, occ) & (p[Bishop] | p[Queen])) ||
               (rookAttacks(square, occ) & (p[Rook] | p[Queen]));
    }
    bool inCheck() const { return attackedBy(king[side], side ^ 1); }
    // After a move: whether the side that made it left its own king attacked.
    bool moverInCheck() const { return attackedBy(king[side ^ 1], side); }

    void put(int square, int colour, int kind)
    {
        pieces[colour][kind] |= bit(square);
        occupied[colour] |= bit(square);
        board[square] = std::int8_t(colour * 6 + kind);
        key ^= kTables.piece[colour][kind][square];
    }
    void remove(int square)
    {
        const int colour = board[square] / 6, kind = board[square] % 6;
        pieces[colour][kind] &= ~bit(square);
        occupied[colour] &= ~bit(square);
        board[square] = kEmpty;
        key ^= kTables.piece[colour][kind][square];
    }
    void setEnPassant(int square)
    {
        if (enPassant >= 0) key ^= kTables.enPassantFile[enPassant % 8];
        enPassant = std::int8_t(square);
        if (enPassant >= 0) key ^= kTables.enPassantFile[enPassant % 8];
    }
    void setCastling(std::uint8_t rights)
    {
        key ^= kTables.castling[castling];
        castling = rights;
        key ^= kTables.castling[castling];
    }

    // Plays a pseudo-legal move of the side to move; the caller checks
    // moverInCheck() afterwards.
    void play(const PackedMove& m)
    {
        const int us = side, them = us ^ 1;
        const int kind = board[m.from] % 6;
        if (board[m.to] != kEmpty) remove(m.to);
        remove(m.from);
        put(m.to, us, m.promotion != NoKind ? m.promotion : kind);
        if (m.flags & EnPassant) remove(us == kWhite ? m.to - 8 : m.to + 8);
        if (m.flags & Castles) {
            const bool kingSide = m.to > m.from;
            const int rookFrom = kingSide ? m.from + 3 : m.from - 4;
            remove(rookFrom);
            put(kingSide ? m.from + 1 : m.from - 1, us, Rook);
        }
        if (kind == King) king[us] = m.to;
        key ^= kTables.castling[castling];
        castling &= kTables.castlingKept[m.from] & kTables.castlingKept[m.to];
        key ^= kTables.castling[castling];
        int passed = -1;
        if (m.flags & DoubleStep) {
            // Recorded only when a pawn can take it, as FEN writers do today.
            const int square = (m.from + m.to) / 2;
            if (kTables.pawn[us][square] & pieces[them][Pawn]) passed = square;
        }
        setEnPassant(passed);
        side = std::uint8_t(them);
        key ^= kTables.blackToMove;
    }
};

// Room for every pseudo-legal move of any position the rules accept (one
// king and at most 15 other pieces a side): 15 queens of 27 moves and the
// king's 10. A position of the right kind may well pass 256, more than any
// game reaches, when it is made by hand.
inline constexpr int kMaxPseudoLegalMoves = 15 * 27 + 10;

struct PackedMoves {
    PackedMove moves[kMaxPseudoLegalMoves];
    int size = 0;
    void add(int from, int to, std::uint8_t flags = 0)
    {
        moves[size++] = PackedMove{std::uint8_t(from), std::uint8_t(to), NoKind, flags};
    }
};

// Every pseudo-legal move of the side to move, the king's first: in a
// position in check they are the likeliest to be legal.
inline void generate(const Bitboards& p, PackedMoves& list)
{
    const int us = p.side, them = us ^ 1;
    const Bitboard own = p.occupied[us], occ = p.all();
    const Bitboard* mine = p.pieces[us];
    auto addAll = [&](int from, Bitboard targets) {
        while (targets) list.add(from, popLowest(targets));
    };
    addAll(p.king[us], kTables.king[p.king[us]] & ~own);
    // Castling: king and rook at home (the rights say so), the squares
    // between empty, and the king neither in check nor passing an attacked
    // square.
    const int home = us == kWhite ? 4 : 60;
    const std::uint8_t kingSide = us == kWhite ? WhiteKingSide : BlackKingSide;
    const std::uint8_t queenSide = us == kWhite ? WhiteQueenSide : BlackQueenSide;
    if ((p.castling & (kingSide | queenSide)) && !p.attackedBy(home, them)) {
        if ((p.castling & kingSide) && !(occ & (bit(home + 1) | bit(home + 2))) &&
            !p.attackedBy(home + 1, them) && !p.attackedBy(home + 2, them))
            list.add(home, home + 2, Castles);
        if ((p.castling & queenSide) && !(occ & (bit(home - 1) | bit(home - 2) | bit(home - 3))) &&
            !p.attackedBy(home - 1, them) && !p.attackedBy(home - 2, them))
            list.add(home, home - 2, Castles);
    }
    for (Bitboard b = mine[Knight]; b;) {
        const int from = popLowest(b);
        addAll(from, kTables.knight[from] & ~own);
    }
    for (Bitboard b = mine[Bishop] | mine[Queen]; b;) {
        const int from = popLowest(b);
        addAll(from, bishopAttacks(from, occ) & ~own);
    }
    for (Bitboard b = mine[Rook] | mine[Queen]; b;) {
        const int from = popLowest(b);
        addAll(from, rookAttacks(from, occ) & ~own);
    }
    const int forward = us == kWhite ? 8 : -8;
    const int lastRank = us == kWhite ? 7 : 0;
    const int startRank = us == kWhite ? 1 : 6;
    auto addPawn = [&](int from, int to, std::uint8_t flags) {
        if (to / 8 != lastRank) {
            list.add(from, to, flags);
            return;
        }
        for (std::uint8_t kind : {Queen, Knight, Rook, Bishop})
            list.moves[list.size++] = PackedMove{std::uint8_t(from), std::uint8_t(to), kind, 0};
    };
    for (Bitboard b = mine[Pawn]; b;) {
        const int from = popLowest(b);
        const int one = from + forward;
        if (!(occ & bit(one))) {
            addPawn(from, one, 0);
            if (from / 8 == startRank && !(occ & bit(one + forward)))
                list.add(from, one + forward, DoubleStep);
        }
        for (Bitboard t = kTables.pawn[us][from] & p.occupied[them]; t;)
            addPawn(from, popLowest(t), 0);
        if (p.enPassant >= 0 && (kTables.pawn[us][from] & bit(p.enPassant)))
            list.add(from, p.enPassant, EnPassant);
    }
}

inline bool hasLegalMove(const Bitboards& p)
{
    PackedMoves list;
    generate(p, list);
    for (int i = 0; i < list.size; ++i) {
        Bitboards next = p;
        next.play(list.moves[i]);
        if (!next.moverInCheck()) return true;
    }
    return false;
}

}  // namespace movegen

}  // namespace quorvane::chess
