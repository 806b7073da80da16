// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The time the trainer takes to judge a square that is not the line's, for
// bench/run judge:
//
//   quorvane-judge-times FILE...
//     every line of the files that a record can hold, held as the trainer
//     holds it (the board and moves texts of its record); at its first
//     white move, every square a white piece can move to other than the
//     line's is clicked, each on a fresh solver, as the first question a
//     session asks of a test. One line per click: "floor", "judge" (a
//     square that does not mate), "mates" (one that does, the line that
//     follows it made) or "refute", and the wall-clock microseconds. The floor is the one
//     question any judging asks first: whether the line's own move mates
//     in the moves left, asked of a fresh solver.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>

#include "import/bytesource.h"
#include "import/puzzleline.h"
#include "import/puzzlesource.h"
#include "training/solverjudge.h"

using namespace quorvane;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    for (const QString& file : app.arguments().mid(1)) {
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
            if (!import::prepareLine(puzzle, &line, &why) || !import::formatLimit(line).isEmpty())
                continue;
            const QString record = QString::fromLatin1(import::cmateRecord(line));
            Line held;
            held.load(record.left(395));
            const Position grid = Position::fromBoardText(record.mid(395));
            const MoveEntry key = held.peek();
            const auto board = solverBoard(grid);
            if (!board) continue;

            {
                chess::MateSolver fresh(18);
                QElapsedTimer clock;
                clock.start();
                const bool mates =
                    fresh.moveMatesWithin(*board, *moveOfEntry(*board, key), line.depth);
                out << "floor " << clock.nsecsElapsed() / 1000 << (mates ? "" : " unsound") << '\n';
            }
            const std::vector<chess::Move> moves = board->legalMoves();
            for (size_t i = 0; i < moves.size(); ++i) {
                const int x = chess::fileOf(moves[i].to) + 1;
                const int y = 8 - chess::rankOf(moves[i].to);
                if (key.landsOn(x, y)) continue;
                // Each destination once, whichever piece goes there.
                bool seen = false;
                for (size_t j = 0; j < i; ++j) seen |= moves[j].to == moves[i].to;
                if (seen) continue;
                SolverJudge judge;
                QElapsedTimer clock;
                clock.start();
                SquareVerdict verdict = judge.judge(grid, held, x, y);
                const qint64 judged = clock.nsecsElapsed() / 1000;
                out << (verdict.kind == SquareVerdict::Mates ? "mates " : "judge ") << judged
                    << '\n';
                if (verdict.kind != SquareVerdict::Refuted) continue;
                clock.restart();
                judge.refute(verdict);
                out << "refute " << clock.nsecsElapsed() / 1000 << '\n';
            }
        }
    }
    return 0;
}
