// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The floor of the scan of the player's own games: the positions of the
// games (each one before a move was played) are read first, untimed; then
// one Stockfish, started as the scan starts it, searches them to the given
// depth in a plain loop, each game from a cleared engine, and nothing else
// is done. Prints the positions searched, the wall seconds of the loop
// (the engine's start included) and the engine's processor seconds.
//
//   quorvane-floor-scan GAMES.pgn DEPTH

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "chess/chessrules.h"
#include "import/bytesource.h"
#include "import/puzzlesource.h"

using namespace quorvane;

namespace {

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::vector<std::vector<std::string>> positionsOf(const QString& path)
{
    std::vector<std::vector<std::string>> games;
    QString why;
    const auto source = import::ByteSource::open(path, &why);
    if (!source) return games;
    import::PuzzleStream stream(*source);
    stream.setGames(true);
    import::SourcePuzzle game;
    while (stream.next(&game)) {
        if (!game.readError.isEmpty()) continue;
        auto board = chess::Board::fromFen(
            game.fen.isEmpty()
                ? QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")
                : game.fen);
        if (!board) continue;
        std::vector<std::string> fens;
        for (const QString& san : game.moves) {
            const auto move = board->parseSan(san);
            if (!move) {
                fens.clear();
                break;
            }
            fens.push_back(board->fen().toStdString());
            *board = board->after(*move);
        }
        if (!fens.empty()) games.push_back(std::move(fens));
    }
    return games;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s GAMES.pgn DEPTH\n", argv[0]);
        return 2;
    }
    const auto games = positionsOf(QString::fromLocal8Bit(argv[1]));
    const std::string go = std::string("go depth ") + argv[2] + "\n";

    const double started = now();
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return 1;
    const pid_t engine = fork();
    if (engine == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl("/usr/games/stockfish", "stockfish", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    FILE* to = fdopen(in[1], "w");
    FILE* from = fdopen(out[0], "r");
    char line[8192];
    auto until = [&](const char* prefix) {
        while (std::fgets(line, sizeof line, from))
            if (std::strncmp(line, prefix, std::strlen(prefix)) == 0) return true;
        return false;
    };
    std::fputs("uci\nsetoption name Threads value 1\nsetoption name Hash value 16\n", to);
    std::fflush(to);
    if (!until("uciok")) return 1;
    long long positions = 0;
    for (const auto& game : games) {
        std::fputs("ucinewgame\nisready\n", to);
        std::fflush(to);
        if (!until("readyok")) return 1;
        for (const std::string& fen : game) {
            std::fputs(("position fen " + fen + "\n" + go).c_str(), to);
            std::fflush(to);
            if (!until("bestmove")) return 1;
            ++positions;
        }
    }
    std::fputs("quit\n", to);
    std::fclose(to);
    std::fclose(from);
    int status = 0;
    rusage usage{};
    wait4(engine, &status, 0, &usage);
    const double wall = now() - started;
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%lld %.3f %.3f\n", positions, wall, cpu);
    return 0;
}
