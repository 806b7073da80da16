// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An exact solver for short mates: does the side to move mate in at most n
// moves whatever the other side does? It searches every move (no pruning
// that could miss a defence), so its answers are the truth of the position
// under our own rules, the same on every run and in every order of questions;
// only its speed depends on what it was asked before. Puzzle proofs ask it
// which moves mate, in how many, and how black defends longest; anything that
// judges a mate found by a player can ask it the same.
//
// The fifty-move rule and repetitions are left out, as in our own rules: in
// the few moves a puzzle lasts neither can decide anything.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "chess/chessrules.h"

namespace quorvane::chess {

class MateSolver {
public:
    // `tableBits`: the transposition table holds 2^tableBits positions
    // (16 bytes each); it only makes repeated questions faster.
    explicit MateSolver(int tableBits = 20);
    ~MateSolver();
    MateSolver(const MateSolver&) = delete;
    MateSolver& operator=(const MateSolver&) = delete;

    // Whether the side to move mates in at most n moves (n >= 1).
    bool matesWithin(const Board& board, int n);
    // The fewest moves in which the side to move mates, or 0 when it does
    // not mate within `limit`.
    int shortestMate(const Board& board, int limit);
    // Whether the legal move `move` leads to a mate within n moves, itself
    // counted: it mates at once, or every reply leaves a mate within n - 1.
    bool moveMatesWithin(const Board& board, const Move& move, int n);
    // The legal moves that mate within n, in the order of legalMoves().
    std::vector<Move> keys(const Board& board, int n);
    // How a legal move fails to mate within n: the first reply, in the
    // order of legalMoves(), after which no mate within n - 1 remains
    // ("after 1.Qh7 black's Kf8 escapes"). Nothing when the move mates within
    // n; a move that stalemates or gives no mate when n is 1 has no reply
    // to name either, and `*noReply` (when given) is set for it.
    std::optional<Move> refutation(const Board& board, const Move& move, int n,
                                   bool* noReply = nullptr);

    // Positions searched since the solver was made, for the benchmark.
    std::uint64_t nodes() const;

private:
    struct Search;
    std::unique_ptr<Search> search_;
};

}  // namespace quorvane::chess
