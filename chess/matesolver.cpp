// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "chess/matesolver.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace quorvane::chess {

namespace {

// The solver keeps a position of its own: bitboards for the attacks, a
// square table for what stands where, and a hash key for the table of
// positions already decided. Our rules' Board is made for reading and
// writing puzzles, one copy and one vector of moves per question, which is
// two orders of magnitude too slow to search every defence of a mate in 4.

using Bitboard = std::uint64_t;

enum Kind : std::uint8_t { Pawn, Knight, Bishop, Rook, Queen, King, NoKind };
constexpr int kWhite = 0;
constexpr int kBlack = 1;
constexpr std::int8_t kEmpty = -1;

constexpr Bitboard bit(int square)
{
    return Bitboard(1) << square;
}
int lowest(Bitboard b)
{
    return std::countr_zero(b);
}
int highest(Bitboard b)
{
    return 63 - std::countl_zero(b);
}
int popLowest(Bitboard& b)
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

Tables makeTables()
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

const Tables kTables = makeTables();

Bitboard slide(int first, int last, int square, Bitboard occupied)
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
Bitboard rookAttacks(int square, Bitboard occupied)
{
    return slide(0, 2, square, occupied) | slide(4, 6, square, occupied);
}
Bitboard bishopAttacks(int square, Bitboard occupied)
{
    return slide(2, 4, square, occupied) | slide(6, 8, square, occupied);
}

struct SolverMove {
    std::uint8_t from = 0, to = 0;
    std::uint8_t promotion = NoKind;
    std::uint8_t flags = 0;
    bool operator==(const SolverMove&) const = default;
};
enum MoveFlag : std::uint8_t { Castles = 1, EnPassant = 2, DoubleStep = 4 };

struct Position {
    Bitboard pieces[2][6];
    Bitboard occupied[2];
    std::uint64_t key;
    std::int8_t board[64];  // colour * 6 + kind, or kEmpty
    std::uint8_t side;
    std::uint8_t castling;
    std::int8_t enPassant;  // -1 when no pawn can take en passant
    std::uint8_t king[2];

    Bitboard all() const { return occupied[0] | occupied[1]; }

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

    // Plays a pseudo-legal move of the side to move; the caller checks
    // moverInCheck() afterwards.
    void play(const SolverMove& m)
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
            // Recorded only when a pawn can take it, as our rules do.
            const int square = (m.from + m.to) / 2;
            if (kTables.pawn[us][square] & pieces[them][Pawn]) passed = square;
        }
        setEnPassant(passed);
        side = std::uint8_t(them);
        key ^= kTables.blackToMove;
    }
};

Position positionOf(const Board& board)
{
    Position p;
    std::memset(&p, 0, sizeof p);
    std::memset(p.board, kEmpty, sizeof p.board);
    p.enPassant = -1;
    for (int sq = 0; sq < 64; ++sq) {
        const char c = board.at(sq);
        if (c == '.') continue;
        const int colour = (c >= 'a' && c <= 'z') ? kBlack : kWhite;
        const char lowerCase = char(colour == kBlack ? c : c - 'A' + 'a');
        const char* kinds = "pnbrqk";
        const int kind = int(std::strchr(kinds, lowerCase) - kinds);
        p.put(sq, colour, kind);
        if (kind == King) p.king[colour] = std::uint8_t(sq);
    }
    p.side = board.sideToMove() == Side::White ? kWhite : kBlack;
    if (p.side == kBlack) p.key ^= kTables.blackToMove;
    p.castling = board.castlingRights() & 15;
    p.key ^= kTables.castling[p.castling];
    const int ep = board.enPassantSquare();
    if (ep >= 0 && (kTables.pawn[p.side ^ 1][ep] & p.pieces[p.side][Pawn])) p.setEnPassant(ep);
    return p;
}

SolverMove solverMove(const Position& p, const Move& m)
{
    SolverMove s;
    s.from = std::uint8_t(m.from);
    s.to = std::uint8_t(m.to);
    if (m.promotion) {
        const char* kinds = "pnbrqk";
        s.promotion = std::uint8_t(std::strchr(kinds, m.promotion) - kinds);
    }
    if (m.castling) s.flags |= Castles;
    if (m.enPassant) s.flags |= EnPassant;
    if (p.board[m.from] % 6 == Pawn && (m.to - m.from == 16 || m.from - m.to == 16))
        s.flags |= DoubleStep;
    return s;
}

struct MoveList {
    SolverMove moves[256];
    int size = 0;
    void add(int from, int to, std::uint8_t flags = 0)
    {
        moves[size++] = SolverMove{std::uint8_t(from), std::uint8_t(to), NoKind, flags};
    }
};

// Every pseudo-legal move of the side to move, the king's first: in a
// position in check they are the likeliest to be legal.
void generate(const Position& p, MoveList& list)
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
            list.moves[list.size++] = SolverMove{std::uint8_t(from), std::uint8_t(to), kind, 0};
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

bool hasLegalMove(const Position& p)
{
    MoveList list;
    generate(p, list);
    for (int i = 0; i < list.size; ++i) {
        Position next = p;
        next.play(list.moves[i]);
        if (!next.moverInCheck()) return true;
    }
    return false;
}

// A table entry: what is known of one position with the attacker to move.
struct Entry {
    std::uint64_t key = 0;
    std::uint8_t matesWithin = 0;   // the fewest moves it is known to mate in; 0: none known
    std::uint8_t noMateWithin = 0;  // the most moves it is known not to mate in
};

constexpr int kMaxMoves = 16;

}  // namespace

struct MateSolver::Search {
    std::vector<Entry> table;
    std::uint64_t mask = 0;
    std::uint64_t nodes = 0;
    // Per moves left: the last reply that refuted an attacking move.
    SolverMove killer[kMaxMoves + 1]{};
    // Per side, from and to: how often a move mated (attacker) or refuted
    // (defender), weighted by the moves left.
    std::uint32_t history[2][64][64]{};

    explicit Search(int tableBits)
        : table(std::size_t(1) << tableBits), mask((std::uint64_t(1) << tableBits) - 1)
    {
    }

    // Whether the side to move mates in one. Only a move that checks can,
    // so the cheap test of whether one might comes before playing it.
    bool matesInOne(const Position& p)
    {
        ++nodes;
        const int us = p.side, them = us ^ 1;
        const int k = p.king[them];
        const Bitboard occ = p.all();
        Bitboard checkFrom[6];
        checkFrom[Pawn] = kTables.pawn[them][k];
        checkFrom[Knight] = kTables.knight[k];
        checkFrom[Bishop] = bishopAttacks(k, occ);
        checkFrom[Rook] = rookAttacks(k, occ);
        checkFrom[Queen] = checkFrom[Bishop] | checkFrom[Rook];
        checkFrom[King] = 0;
        // Our pieces first on a line from their king: moving one may uncover
        // a check from behind it.
        const Bitboard uncovering = checkFrom[Queen] & p.occupied[us];
        MoveList list;
        generate(p, list);
        for (int i = 0; i < list.size; ++i) {
            const SolverMove& m = list.moves[i];
            const int kind = m.promotion != NoKind ? m.promotion : p.board[m.from] % 6;
            if (!(checkFrom[kind] & bit(m.to)) && !(uncovering & bit(m.from)) && !m.flags) continue;
            Position next = p;
            next.play(m);
            if (next.moverInCheck() || !next.inCheck()) continue;
            if (!hasLegalMove(next)) return true;
        }
        return false;
    }

    // Whether the side to move mates within n moves (n >= 1).
    bool mates(const Position& p, int n)
    {
        if (n == 1) return matesInOne(p);
        ++nodes;
        Entry& e = table[p.key & mask];
        if (e.key == p.key) {
            if (e.matesWithin && n >= e.matesWithin) return true;
            if (n <= e.noMateWithin) return false;
        }
        const bool result = searchMates(p, n);
        Entry& slot = table[p.key & mask];
        if (slot.key != p.key) slot = Entry{p.key, 0, 0};
        if (result) {
            if (!slot.matesWithin || n < slot.matesWithin) slot.matesWithin = std::uint8_t(n);
        } else {
            slot.noMateWithin = std::max(slot.noMateWithin, std::uint8_t(n));
        }
        return result;
    }

    bool searchMates(const Position& p, int n)
    {
        const int us = p.side;
        MoveList list;
        generate(p, list);
        struct Child {
            Position position;
            std::uint32_t score;
            bool check;
            SolverMove move;
        };
        // Checks first, then captures of the heaviest piece, then the moves
        // that mated before.
        std::vector<Child> children;
        children.reserve(std::size_t(list.size));
        for (int i = 0; i < list.size; ++i) {
            const SolverMove& m = list.moves[i];
            Child c{p, 0, false, m};
            c.position.play(m);
            if (c.position.moverInCheck()) continue;
            c.check = c.position.inCheck();
            const int victim = p.board[m.to] == kEmpty ? -1 : p.board[m.to] % 6;
            c.score = std::min<std::uint32_t>(history[us][m.from][m.to], (1u << 20) - 1);
            if (victim >= 0) c.score += std::uint32_t(victim + 1) << 20;
            if (c.check) c.score += 1u << 24;
            children.push_back(c);
        }
        std::stable_sort(children.begin(), children.end(),
                         [](const Child& a, const Child& b) { return a.score > b.score; });
        for (const Child& c : children) {
            if (defenceFails(c.position, n - 1, c.check)) {
                history[us][c.move.from][c.move.to] += std::uint32_t(n * n);
                return true;
            }
        }
        return false;
    }

    // With the defender to move: whether every reply leaves a mate within
    // k moves (k >= 1), or the defender is mated already. A stalemate is no
    // loss. Stops at the first reply that escapes.
    bool defenceFails(const Position& q, int k, bool inCheck)
    {
        ++nodes;
        const int us = q.side;
        MoveList list;
        generate(q, list);
        const SolverMove killerMove = killer[k];
        std::uint32_t score[256];
        for (int i = 0; i < list.size; ++i) {
            const SolverMove& m = list.moves[i];
            score[i] = m == killerMove ? ~0u : history[us][m.from][m.to];
        }
        bool anyReply = false;
        for (int tried = 0; tried < list.size; ++tried) {
            // The best of what is left, chosen as we go: most nodes stop at
            // the first or second reply.
            int best = tried;
            for (int i = tried + 1; i < list.size; ++i)
                if (score[i] > score[best]) best = i;
            std::swap(list.moves[tried], list.moves[best]);
            std::swap(score[tried], score[best]);
            const SolverMove& m = list.moves[tried];
            Position next = q;
            next.play(m);
            if (next.moverInCheck()) continue;
            anyReply = true;
            if (!mates(next, k)) {
                killer[k] = m;
                history[us][m.from][m.to] += std::uint32_t(k * k);
                return false;
            }
        }
        return anyReply || inCheck;
    }

    // Whether the legal move m of the side to move in p mates within n.
    bool moveMates(const Position& p, const SolverMove& m, int n)
    {
        Position next = p;
        next.play(m);
        assert(!next.moverInCheck());
        const bool check = next.inCheck();
        if (n <= 1) return check && !hasLegalMove(next);
        return defenceFails(next, n - 1, check);
    }
};

MateSolver::MateSolver(int tableBits)
    : search_(std::make_unique<Search>(std::clamp(tableBits, 4, 28)))
{
}

MateSolver::~MateSolver() = default;

bool MateSolver::matesWithin(const Board& board, int n)
{
    if (n < 1) return false;
    return search_->mates(positionOf(board), std::min(n, kMaxMoves));
}

int MateSolver::shortestMate(const Board& board, int limit)
{
    const Position p = positionOf(board);
    for (int n = 1; n <= std::min(limit, kMaxMoves); ++n)
        if (search_->mates(p, n)) return n;
    return 0;
}

bool MateSolver::moveMatesWithin(const Board& board, const Move& move, int n)
{
    if (n < 1) return false;
    const Position p = positionOf(board);
    return search_->moveMates(p, solverMove(p, move), std::min(n, kMaxMoves));
}

std::vector<Move> MateSolver::keys(const Board& board, int n)
{
    std::vector<Move> found;
    if (n < 1) return found;
    const Position p = positionOf(board);
    for (const Move& m : board.legalMoves())
        if (search_->moveMates(p, solverMove(p, m), std::min(n, kMaxMoves))) found.push_back(m);
    return found;
}

std::optional<Move> MateSolver::refutation(const Board& board, const Move& move, int n,
                                           bool* noReply)
{
    if (noReply) *noReply = false;
    if (moveMatesWithin(board, move, n)) return std::nullopt;
    const Board after = board.after(move);
    if (n >= 2) {
        for (const Move& reply : after.legalMoves())
            if (!matesWithin(after.after(reply), n - 1)) return reply;
    }
    if (noReply) *noReply = true;
    return std::nullopt;
}

std::uint64_t MateSolver::nodes() const
{
    return search_->nodes;
}

}  // namespace quorvane::chess
