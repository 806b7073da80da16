// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The time of each proof, line by line, for bench/run proofs:
//
//   quorvane-proof-times FILE...
//     one line per puzzle: file, label, depth, "taken" or "refused", the
//     seconds of the proof (wall clock, then the thread's processor time:
//     on a shared machine the second is the steadier), and the reason of a
//     refusal. One solver is kept from line to line, as each proof thread
//     keeps its own.
//   quorvane-proof-times --unsound OUT FILE...
//     writes to OUT, as PGN, one unsound line for each sound mate in 3 or 4
//     of the files: the key replaced by the first move (our rules' order)
//     that does not mate in time, then a reply of black's after which white
//     still mates in the moves left, and that mate.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <ctime>

#include "chess/matesolver.h"
#include "import/bytesource.h"
#include "import/puzzleline.h"
#include "import/puzzlesource.h"

using namespace quorvane;
using chess::Board;
using chess::MateSolver;
using chess::Move;

namespace {

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A move as our SAN reader takes it: the piece, both squares, the promotion.
QString writtenMove(const Board& board, const Move& m)
{
    if (m.castling) return m.to > m.from ? QStringLiteral("O-O") : QStringLiteral("O-O-O");
    const char piece = board.at(m.from);
    QString text;
    if (piece != 'P' && piece != 'p') text += QChar(QLatin1Char(piece)).toUpper();
    text += chess::squareName(m.from) + chess::squareName(m.to);
    if (m.promotion) text += u'=' + QChar(QLatin1Char(m.promotion)).toUpper();
    return text;
}

// A mate in exactly k from a position that has no shorter one: the first
// key, then the first longest defence, to the end.
std::vector<Move> mateLine(MateSolver& solver, Board board, int k)
{
    std::vector<Move> line;
    for (; k >= 1; --k) {
        const Move key = solver.keys(board, k).front();
        line.push_back(key);
        board = board.after(key);
        if (k == 1) break;
        std::optional<Move> longest;
        for (const Move& reply : board.legalMoves()) {
            if (solver.shortestMate(board.after(reply), k - 1) == k - 1) {
                longest = reply;
                break;
            }
        }
        line.push_back(*longest);
        board = board.after(*longest);
    }
    return line;
}

// The unsound twin of a sound line, or nothing when no move fits.
std::optional<std::vector<Move>> unsoundLine(MateSolver& solver, const import::PuzzleLine& line)
{
    const Board& start = line.start;
    const int n = line.depth;
    for (const Move& m : start.legalMoves()) {
        if (m.to == line.moves.front().to || solver.moveMatesWithin(start, m, n)) continue;
        const Board after = start.after(m);
        for (const Move& reply : after.legalMoves()) {
            const Board next = after.after(reply);
            if (solver.shortestMate(next, n - 1) != n - 1) continue;
            std::vector<Move> moves{m, reply};
            for (const Move& rest : mateLine(solver, next, n - 1)) moves.push_back(rest);
            return moves;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    QFile unsound;
    if (!files.isEmpty() && files.front() == u"--unsound") {
        if (files.size() < 3) return 2;
        unsound.setFileName(files[1]);
        if (!unsound.open(QIODevice::WriteOnly)) return 1;
        files = files.mid(2);
    }
    QTextStream out(stdout);
    MateSolver solver;
    for (const QString& file : files) {
        QString why;
        auto source = import::ByteSource::open(file, &why);
        if (!source) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(why));
            return 1;
        }
        import::PuzzleStream stream(*source);
        import::SourcePuzzle puzzle;
        while (stream.next(&puzzle)) {
            import::PuzzleLine line;
            if (!import::prepareLine(puzzle, &line, &why)) continue;
            const import::PuzzleLine given = line;
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = threadSeconds();
            const bool ok = import::verifyLine(solver, &line, &why);
            const double cpu = threadSeconds() - cpuStart;
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            if (!unsound.isOpen()) {
                out << QFileInfo(file).fileName() << '\t' << puzzle.label << '\t' << line.depth
                    << '\t' << (ok ? "taken" : "refused") << '\t'
                    << QString::number(seconds, 'f', 6) << '\t' << QString::number(cpu, 'f', 6)
                    << '\t' << (ok ? QString() : why) << '\n';
                continue;
            }
            if (!ok || given.depth < 3) continue;
            const auto moves = unsoundLine(solver, given);
            if (!moves) continue;
            QString text;
            Board board = given.start;
            for (size_t i = 0; i < moves->size(); ++i) {
                if (i % 2 == 0) text += QStringLiteral("%1. ").arg(i / 2 + 1);
                text += writtenMove(board, (*moves)[i]) + u' ';
                board = board.after((*moves)[i]);
            }
            const QString game = QStringLiteral(
                                     "[Event \"%1 %2, key replaced by %3\"]\n[FEN \"%4\"]\n"
                                     "[Termination \"mate in %5\"]\n\n%6*\n\n")
                                     .arg(QFileInfo(file).fileName(), puzzle.label,
                                          Board::uci(moves->front()), given.start.fen())
                                     .arg(given.depth)
                                     .arg(text);
            unsound.write(game.toUtf8());
        }
    }
    return 0;
}
