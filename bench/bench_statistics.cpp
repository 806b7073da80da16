// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The statistics window on a history of 100,000 attempts: opened (read,
// figured, its chart and tables made and laid out) and refreshed (as after
// every finished attempt while it is open), each against the bare SELECT of
// those rows through SQLite's own interface on the same file. Two shapes of
// history: 650 cycles of 154 attempts, and 20 long cycles whose tests come
// round again, with left, missed, shown and drill attempts mixed in.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <stdexcept>

#include "app/statistics/statisticswindow.h"
#include "store/history.h"
#include "store/historyreader.h"
#include "support/testdb.h"
#include "training/fsrs.h"
#include "training/runningcycle.h"

using namespace quorvane;

namespace {

// The three benchmarks share one setup: LongHistory writes a scratch database and fills it through
// writeHistory, then each times its own loop over the same rows. The fixed seed makes the rows
// identical on every run, so the window's figures and the floor's compare like with like. Opening
// and refreshing go through readHistory on the Connection, while the floor steps a prepared SELECT
// on its own SQLite handle. Each loop's row count is checked, and a wrong one marks the run as an
// error instead of giving a figure for missing data.
void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// `cycles` cycles of `perCycle` attempts each, the last cycle running.
void writeHistory(const QString& path, int cycles, int perCycle)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the history");
    // Both tables must exist before the INSERTs are prepared, since SQLite compiles a statement
    // against the schema it finds.
    exec(db, kCreateAttemptsTable);
    exec(db, kCreateCyclesTable);
    // One transaction spans all the inserts; without it each of the 100,000 or so rows would be
    // committed on its own.
    exec(db, "BEGIN");
    sqlite3_stmt* cycle = nullptr;
    sqlite3_stmt* attempt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Cycles VALUES (?, ?, ?)", -1, &cycle, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, "
                       "Result, Wrong, Drill, Ended) VALUES (?, ?, ?, 'k', ?, ?, ?, ?, ?, 1)",
                       -1, &attempt, nullptr);
    const QDateTime start(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    quint32 seed = 12345;
    // A linear congruential step that wraps modulo 2^32. The low bits of such a generator repeat
    // after short periods, so the shift drops eight of them; the result stays below 2^24 and fits
    // an int.
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int c = 1; c <= cycles; ++c) {
        const QByteArray begun = historyTime(start.addDays(3 * (c - 1))).toLatin1();
        const QByteArray ended = historyTime(start.addDays(3 * c)).toLatin1();
        sqlite3_bind_int(cycle, 1, c);
        sqlite3_bind_text(cycle, 2, begun.constData(), -1, SQLITE_TRANSIENT);
        // Bindings survive sqlite3_reset, so the last cycle needs its null bound explicitly: at c
        // = 650 the end of cycle 649 would otherwise still be in place.
        if (c < cycles)
            sqlite3_bind_text(cycle, 3, ended.constData(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(cycle, 3);
        sqlite3_step(cycle);
        sqlite3_reset(cycle);
        for (int k = 0; k < perCycle; ++k) {
            // Attempts stay inside their cycle's three days: the largest k, 4999, starts 99,980
            // seconds in, and a cycle lasts 259,200.
            const QByteArray when =
                historyTime(start.addDays(3 * (c - 1)).addSecs(20 * k)).toLatin1();
            const quint32 r = next();
            // The first matching divisor wins: r = 119 divides by 17 and by 7 and becomes "left",
            // r = 161 divides by 7 and 23 and becomes "missed".
            const char* result = r % 17 == 0   ? "left"
                                 : r % 7 == 0  ? "missed"
                                 : r % 23 == 0 ? "shown"
                                               : "clean";
            sqlite3_bind_int(attempt, 1, c);
            // Ten attempts in a row share a book, and after 150 the books start over: k = 149
            // gives 15, k = 150 gives 1 again.
            sqlite3_bind_int(attempt, 2, k % 150 / 10 + 1);
            sqlite3_bind_int(attempt, 3, int(r % 10) + 1);
            sqlite3_bind_text(attempt, 4, when.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(attempt, 5, int(30 + r % 1200));
            sqlite3_bind_text(attempt, 6, result, -1, SQLITE_STATIC);
            // Depends on 7 alone, so a "left" attempt can carry wrong moves too: r = 119 gives 3.
            sqlite3_bind_int(attempt, 7, r % 7 == 0 ? 1 + int(r % 3) : 0);
            sqlite3_bind_int(attempt, 8, r % 29 == 0 ? 1 : 0);
            sqlite3_step(attempt);
            sqlite3_reset(attempt);
        }
    }
    // Statements are finalized before the close, because sqlite3_close refuses a connection that
    // still has some.
    sqlite3_finalize(cycle);
    sqlite3_finalize(attempt);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

struct LongHistory {
    test::ScratchDir dir;
    // Declared after dir, so it is destroyed before it.
    Connection connection;
    LongHistory(int cycles, int perCycle)
    {
        const QString path = dir.file(QStringLiteral("Quorbase.mdb"));
        test::writeDatabase(path, test::fullBooks(15, QStringLiteral("x")));
        writeHistory(path, cycles, perCycle);
        connection.open(connectionStringFor(path));
    }
    QString path() const { return dir.file(QStringLiteral("Quorbase.mdb")); }
};

// The shapes: 650 x 154 and 20 x 5,000 attempts.
const int kShapes[][2] = {{650, 154}, {20, 5000}};

void BM_StatisticsWindowOpen(benchmark::State& state)
{
    const int* shape = kShapes[state.range(0)];
    LongHistory history(shape[0], shape[1]);
    for (auto _ : state) {
        // The window is local to the loop body, so its destruction is timed as well. The empty
        // second argument is never called, as nothing here double-clicks a test.
        StatisticsWindow window([&history] { return readHistory(history.connection); }, {});
        window.show();
        // Delivers the events that show() has posted, so that their work falls inside the measured
        // time.
        QCoreApplication::processEvents();
        if (window.cyclesTable()->rowCount() != shape[0])
            state.SkipWithError("the cycles were not all shown");
    }
}
BENCHMARK(BM_StatisticsWindowOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StatisticsWindowRefresh(benchmark::State& state)
{
    const int* shape = kShapes[state.range(0)];
    LongHistory history(shape[0], shape[1]);
    // Made and shown once before the loop, which leaves only the refresh to be timed. The lambda
    // holds history by reference, so history must be declared first and outlive the window.
    StatisticsWindow window([&history] { return readHistory(history.connection); }, {});
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.refresh();
        QCoreApplication::processEvents();
    }
    if (window.cyclesTable()->rowCount() != shape[0])
        state.SkipWithError("the cycles were not all shown");
}
BENCHMARK(BM_StatisticsWindowRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What setting a database up reads of its history for the main window: the
// running cycle with the one compared with it, and every test's memory.
void BM_CycleTakenAtSetUp(benchmark::State& state)
{
    const int* shape = kShapes[state.range(0)];
    LongHistory history(shape[0], shape[1]);
    for (auto _ : state) {
        const History stored = readHistory(history.connection);
        RunningCycle cycle;
        cycle.take(stored, QDateTime::currentDateTimeUtc());
        TestMemories memories;
        memories.replay(stored);
        if (cycle.figures(QDateTime::currentDateTimeUtc()).running.cycle != shape[0])
            state.SkipWithError("the running cycle was not taken");
        benchmark::DoNotOptimize(memories.tests().size());
    }
}
BENCHMARK(BM_CycleTakenAtSetUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What an attempt written adds for the main window: the running cycle and
// the memory of its test brought up to date, and the cycle's figures made
// for the label, in the last of 650 cycles of 154 attempts.
void BM_RunningCycleAfterASolve(benchmark::State& state)
{
    LongHistory history(650, 154);
    const History stored = readHistory(history.connection);
    RunningCycle cycle;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    cycle.take(stored, now);
    TestMemories memories;
    memories.replay(stored);
    Attempt solve = stored.attempts.back();
    solve.id += 1;
    solve.started = solve.started.addSecs(60);
    solve.result = QString::fromLatin1(kResultClean);
    solve.wrong = 0;
    solve.drill = false;
    solve.ended = true;
    for (auto _ : state) {
        cycle.attemptWritten(solve);
        memories.record(solve);
        benchmark::DoNotOptimize(cycle.figures(now).running.totalTenths);
    }
}
BENCHMARK(BM_RunningCycleAfterASolve)->Unit(benchmark::kMicrosecond);

// The floor: the bare query of every row, every column read.
void BM_StatisticsWindow_Floor(benchmark::State& state)
{
    const int* shape = kShapes[state.range(0)];
    LongHistory history(shape[0], shape[1]);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(history.path()).constData(), &db);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT Id, Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, Wrong, Drill, Ended "
        "FROM Attempts ORDER BY Started, Id",
        -1, &read, nullptr);
    for (auto _ : state) {
        int rows = 0;
        while (sqlite3_step(read) == SQLITE_ROW) {
            // Asking for text makes SQLite convert the integer columns too, and DoNotOptimize
            // keeps the reads from being dropped.
            for (int i = 0; i < sqlite3_column_count(read); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(read, i));
            ++rows;
        }
        // Rewinds the statement so the next iteration runs the whole query again.
        sqlite3_reset(read);
        if (rows != shape[0] * shape[1]) state.SkipWithError("rows missing");
    }
    sqlite3_finalize(read);
    sqlite3_close(db);
}
// The arguments are indexes into kShapes, not sizes; a new shape needs its own Arg on all three
// benchmarks.
BENCHMARK(BM_StatisticsWindow_Floor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[])
{
    // Has to come before the QApplication, which picks its platform when constructed; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
