// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The truth the scan of own games is measured against: every position of
// every game (each one before a move was played) searched for a mate of
// the side to move by the plainest search there is: every move of both
// sides in the generator's order, no table of positions, no move ordering,
// no shortcut but one (a mate in one is a move that checks). It shares the
// move generator with the solver and nothing else, so a fault in the
// solver's table, its ordering or the scan's handling of the games shows
// as a difference. Prints one line per position with a mate of 1 to
// DEPTH moves: the game's label, the move number as the scan writes it,
// the depth, and whether the move played mates in time.
//
//   quorvane-mate-census GAMES.pgn [DEPTH] [THREADS]   (defaults 4 and 1)

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "chess/chessrules.h"
#include "import/bytesource.h"
#include "import/puzzlesource.h"

using namespace quorvane;
using namespace quorvane::chess::movegen;

namespace {

bool defenceLoses(const Bitboards& q, int k);

// Whether the side to move mates within n moves.
bool mates(const Bitboards& p, int n)
{
    PackedMoves list;
    generate(p, list);
    for (int i = 0; i < list.size; ++i) {
        Bitboards q = p;
        q.play(list.moves[i]);
        if (q.moverInCheck()) continue;
        if (n == 1 && !q.inCheck()) continue;
        if (defenceLoses(q, n - 1)) return true;
    }
    return false;
}

// With the defender to move: mated now, or every reply leaves a mate
// within k. A stalemate is no loss.
bool defenceLoses(const Bitboards& q, int k)
{
    PackedMoves list;
    generate(q, list);
    bool anyReply = false;
    for (int i = 0; i < list.size; ++i) {
        Bitboards r = q;
        r.play(list.moves[i]);
        if (r.moverInCheck()) continue;
        anyReply = true;
        if (k == 0 || !mates(r, k)) return false;
    }
    return anyReply || q.inCheck();
}

struct Position {
    Bitboards board;
    Bitboards afterPlayed;
    std::string where;  // "game 3\t24..."
};

std::vector<Position> positionsOf(const QString& path)
{
    std::vector<Position> positions;
    QString why;
    const auto source = import::ByteSource::open(path, &why);
    if (!source) return positions;
    import::PuzzleStream stream(*source);
    stream.setGames(true);
    import::SourcePuzzle game;
    while (stream.next(&game)) {
        if (!game.readError.isEmpty()) continue;
        const QString fen =
            game.fen.isEmpty()
                ? QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")
                : game.fen;
        auto board = chess::Board::fromFen(fen);
        if (!board) continue;
        const int black = board->sideToMove() == chess::Side::Black ? 1 : 0;
        const int firstMove = std::max(1, fen.section(u' ', 5, 5).toInt());
        std::vector<Position> ofGame;
        for (int ply = 0; ply < game.moves.size(); ++ply) {
            const auto move = board->parseSan(game.moves[ply]);
            if (!move) {
                ofGame.clear();
                break;
            }
            const int number = firstMove + (ply + black) / 2;
            const std::string where = game.label.toStdString() + "\t" + std::to_string(number) +
                                      ((ply + black) % 2 ? "..." : ".");
            const chess::Board next = board->after(*move);
            ofGame.push_back({board->bitboards(), next.bitboards(), where});
            *board = next;
        }
        positions.insert(positions.end(), ofGame.begin(), ofGame.end());
    }
    return positions;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GAMES.pgn [DEPTH] [THREADS]\n", argv[0]);
        return 2;
    }
    const int limit = argc > 2 ? std::atoi(argv[2]) : 4;
    const int threads = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const std::vector<Position> positions = positionsOf(QString::fromLocal8Bit(argv[1]));
    std::vector<int> depth(positions.size()), found(positions.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < positions.size();) {
                for (int n = 1; n <= limit && !depth[i]; ++n)
                    if (mates(positions[i].board, n)) depth[i] = n;
                // The move played mates in time: it mates at once, or the
                // reply leaves a mate within what is left.
                if (depth[i] > 0) found[i] = defenceLoses(positions[i].afterPlayed, depth[i] - 1);
            }
        });
    for (auto& w : workers) w.join();
    for (size_t i = 0; i < positions.size(); ++i)
        if (depth[i] > 0)
            std::printf("%s\t%d\t%s\n", positions[i].where.c_str(), depth[i],
                        found[i] ? "found" : "missed");
    std::fprintf(stderr, "%zu positions\n", positions.size());
    return 0;
}
