// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Positions for generated puzzle rows, each a test of its own: the importer
// keeps one test of each position and solution, so rows meant as different
// puzzles must differ on the board.

#include <QByteArray>
#include <vector>

namespace quorvane::test {

// The back-rank mate of the generated rows ("6k1/5ppp/8/8/8/8/8/R5K1 b - -
// 0 1": black shuffles its king, white's king walks up the g-file, the rook
// mates on a8) with white pawns out of the line's way: on the n-th set of
// the squares b2-f5 and h2-h5, the sets of no square, one, two... in turn,
// so every n below 1,271,626 gives another position (eight pawns at most).
inline QByteArray backRankFen(int n)
{
    constexpr int kSquares = 24;
    const auto choose = [](int from, int k) {
        long long c = 1;
        for (int i = 1; i <= k; ++i) c = c * (from - k + i) / i;
        return k < 0 || k > from ? 0LL : c;
    };
    int size = 0;
    long long rank = n;
    while (rank >= choose(kSquares, size)) rank -= choose(kSquares, size++);
    std::vector<int> chosen;
    for (int left = size, next = 0; left > 0; --left)
        for (int e = next;; ++e) {
            const long long below = choose(kSquares - e - 1, left - 1);
            if (rank < below) {
                chosen.push_back(e);
                next = e + 1;
                break;
            }
            rank -= below;
        }
    char board[8][8];
    for (auto& row : board)
        for (char& c : row) c = '.';
    board[7][6] = 'k';
    board[6][5] = board[6][6] = board[6][7] = 'p';
    board[0][0] = 'R';
    board[0][6] = 'K';
    static const int kFiles[] = {1, 2, 3, 4, 5, 7};
    for (int e : chosen) board[1 + e / 6][kFiles[e % 6]] = 'P';
    QByteArray fen;
    for (int r = 7; r >= 0; --r) {
        int empty = 0;
        for (int f = 0; f < 8; ++f) {
            if (board[r][f] == '.') {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += board[r][f];
        }
        if (empty) fen += char('0' + empty);
        if (r) fen += '/';
    }
    return fen + " b - - 0 1";
}

}  // namespace quorvane::test
