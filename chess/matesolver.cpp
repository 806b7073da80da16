// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "chess/matesolver.h"

#include <algorithm>
#include <cassert>

namespace quorvane::chess {

namespace {

using namespace movegen;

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
    PackedMove killer[kMaxMoves + 1]{};
    // Per side, from and to: how often a move mated (attacker) or refuted
    // (defender), weighted by the moves left.
    std::uint32_t history[2][64][64]{};

    explicit Search(int tableBits)
        : table(std::size_t(1) << tableBits), mask((std::uint64_t(1) << tableBits) - 1)
    {
    }

    // Whether the side to move mates in one. Only a move that checks can,
    // so the cheap test of whether one might comes before playing it.
    bool matesInOne(const Bitboards& p)
    {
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
        PackedMoves list;
        generate(p, list);
        for (int i = 0; i < list.size; ++i) {
            const PackedMove& m = list.moves[i];
            const int kind = m.promotion != NoKind ? m.promotion : p.board[m.from] % 6;
            if (!(checkFrom[kind] & bit(m.to)) && !(uncovering & bit(m.from)) && !m.flags) continue;
            Bitboards next = p;
            next.play(m);
            if (next.moverInCheck() || !next.inCheck()) continue;
            if (!hasLegalMove(next)) return true;
        }
        return false;
    }

    // Whether the side to move mates within n moves (n >= 1). Mates in one
    // are kept in the table too: the same position comes back at the end of
    // many move orders, and a probe costs less than the moves that check.
    bool mates(const Bitboards& p, int n)
    {
        ++nodes;
        Entry& e = table[p.key & mask];
        if (e.key == p.key) {
            if (e.matesWithin && n >= e.matesWithin) return true;
            if (n <= e.noMateWithin) return false;
        }
        const bool result = n == 1 ? matesInOne(p) : searchMates(p, n);
        Entry& slot = table[p.key & mask];
        if (slot.key != p.key) slot = Entry{p.key, 0, 0};
        if (result) {
            if (!slot.matesWithin || n < slot.matesWithin) slot.matesWithin = std::uint8_t(n);
        } else {
            slot.noMateWithin = std::max(slot.noMateWithin, std::uint8_t(n));
        }
        return result;
    }

    bool searchMates(const Bitboards& p, int n)
    {
        const int us = p.side;
        PackedMoves list;
        generate(p, list);
        struct Child {
            Bitboards next;
            std::uint32_t score;
            bool check;
            PackedMove move;
        };
        // Checks first, then captures of the heaviest piece, then the moves
        // that mated before.
        std::vector<Child> children;
        children.reserve(std::size_t(list.size));
        for (int i = 0; i < list.size; ++i) {
            const PackedMove& m = list.moves[i];
            Child c{p, 0, false, m};
            c.next.play(m);
            if (c.next.moverInCheck()) continue;
            c.check = c.next.inCheck();
            const int victim = p.board[m.to] == kEmpty ? -1 : p.board[m.to] % 6;
            c.score = std::min<std::uint32_t>(history[us][m.from][m.to], (1u << 20) - 1);
            if (victim >= 0) c.score += std::uint32_t(victim + 1) << 20;
            if (c.check) c.score += 1u << 24;
            children.push_back(c);
        }
        std::stable_sort(children.begin(), children.end(),
                         [](const Child& a, const Child& b) { return a.score > b.score; });
        for (const Child& c : children) {
            if (defenceFails(c.next, n - 1, c.check)) {
                history[us][c.move.from][c.move.to] += std::uint32_t(n * n);
                return true;
            }
        }
        return false;
    }

    // Whether m is a move the generator would make in q, for every move
    // but a pawn's double step, a castling, an en passant capture and a
    // promotion; a killer from another position is tried only when it is.
    static bool canPlay(const Bitboards& q, const PackedMove& m)
    {
        if (m.flags || m.promotion != NoKind || m.from == m.to) return false;
        const int piece = q.board[m.from];
        if (piece == kEmpty || piece / 6 != q.side) return false;
        if (q.occupied[q.side] & bit(m.to)) return false;
        const Bitboard occ = q.all();
        switch (piece % 6) {
            case Knight:
                return kTables.knight[m.from] & bit(m.to);
            case Bishop:
                return bishopAttacks(m.from, occ) & bit(m.to);
            case Rook:
                return rookAttacks(m.from, occ) & bit(m.to);
            case Queen:
                return (bishopAttacks(m.from, occ) | rookAttacks(m.from, occ)) & bit(m.to);
            case King:
                return kTables.king[m.from] & bit(m.to);
            default: {
                const int forward = q.side == kWhite ? 8 : -8;
                if (m.to / 8 == (q.side == kWhite ? 7 : 0)) return false;
                if (m.to == m.from + forward) return !(occ & bit(m.to));
                return kTables.pawn[q.side][m.from] & q.occupied[q.side ^ 1] & bit(m.to);
            }
        }
    }

    // With the defender to move: whether every reply leaves a mate within
    // k moves (k >= 1), or the defender is mated already. A stalemate is no
    // loss. Stops at the first reply that escapes.
    bool defenceFails(const Bitboards& q, int k, bool inCheck)
    {
        ++nodes;
        const int us = q.side;
        // The reply that escaped last time is tried before the others are
        // made: most of the time it escapes again.
        const PackedMove killerMove = killer[k];
        const bool killerFirst = canPlay(q, killerMove);
        bool anyReply = false;
        if (killerFirst) {
            Bitboards next = q;
            next.play(killerMove);
            if (!next.moverInCheck()) {
                anyReply = true;
                if (!mates(next, k)) {
                    history[us][killerMove.from][killerMove.to] += std::uint32_t(k * k);
                    return false;
                }
            }
        }
        PackedMoves list;
        generate(q, list);
        std::uint32_t score[kMaxPseudoLegalMoves];
        for (int i = 0; i < list.size; ++i) {
            const PackedMove& m = list.moves[i];
            score[i] = history[us][m.from][m.to];
        }
        for (int tried = 0; tried < list.size; ++tried) {
            // The best of what is left, chosen as we go: most nodes stop at
            // the first or second reply.
            int best = tried;
            for (int i = tried + 1; i < list.size; ++i)
                if (score[i] > score[best]) best = i;
            std::swap(list.moves[tried], list.moves[best]);
            std::swap(score[tried], score[best]);
            const PackedMove& m = list.moves[tried];
            if (killerFirst && m == killerMove) continue;
            Bitboards next = q;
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
    bool moveMates(const Bitboards& p, const PackedMove& m, int n)
    {
        Bitboards next = p;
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
    return search_->mates(board.bitboards(), std::min(n, kMaxMoves));
}

int MateSolver::shortestMate(const Board& board, int limit)
{
    const Bitboards& p = board.bitboards();
    for (int n = 1; n <= std::min(limit, kMaxMoves); ++n)
        if (search_->mates(p, n)) return n;
    return 0;
}

bool MateSolver::moveMatesWithin(const Board& board, const Move& move, int n)
{
    if (n < 1) return false;
    const Bitboards& p = board.bitboards();
    return search_->moveMates(p, board.packed(move), std::min(n, kMaxMoves));
}

std::vector<Move> MateSolver::keys(const Board& board, int n)
{
    std::vector<Move> found;
    if (n < 1) return found;
    const Bitboards& p = board.bitboards();
    for (const Move& m : board.legalMoves())
        if (search_->moveMates(p, board.packed(m), std::min(n, kMaxMoves))) found.push_back(m);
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
