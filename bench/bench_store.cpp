// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The store's paths against the bare SQL they run, straight through SQLite's
// own interface on the same file with the same durability (synchronous FULL,
// one transaction per change, as the program writes).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <memory>
#include <stdexcept>

#include "store/builder.h"
#include "store/history.h"
#include "store/historyreader.h"
#include "support/session.h"
#include "support/trainerinternals.h"
#include "training/fsrs.h"
#include "training/historyfigures.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// A label that keeps nothing: the panel's lines would otherwise pile up over
// thousands of iterations and be measured instead of the store.
class NullLabel : public Label {
public:
    void setCaption(const QString&) override {}
    QString caption() const override { return {}; }
    void setForeColor(QRgb) override {}
    QRgb foreColor() const override { return 0; }
};

// A training session on 15 full books in a scratch folder.
struct Training {
    ScratchDir dir;
    FakeToolkit toolkit;
    NullLabel lblBook, lblPuzzle, lblStatus, lblTalk;
    FakeGrid grid;
    SpriteSet sprites;
    std::unique_ptr<Trainer> trainer;

    Training()
    {
        writeDatabase(path(), fullBooks(15, QStringLiteral("x")));
        toolkit.tick = 1.0;
        toolkit.runQtEvents = false;
        trainer = std::make_unique<Trainer>(
            toolkit, TrainerControls{lblBook, lblPuzzle, lblStatus, lblTalk, grid}, sprites);
        trainer->SetGame();
    }
    QString path() const { return dir.file(QStringLiteral("Quorbase.mdb")); }
};

// A plain SQLite connection, set up for durability as the program's is.
class Bare {
public:
    explicit Bare(const QString& path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db_) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        exec("PRAGMA synchronous = FULL");
    }
    ~Bare()
    {
        for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        statements_.push_back(s);
        return s;
    }
    // Steps a statement to its end, reading every column of every row.
    static int run(sqlite3_stmt* s)
    {
        int rows = 0;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                benchmark::DoNotOptimize(sqlite3_column_text(s, i));
            ++rows;
        }
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(s)));
        sqlite3_reset(s);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// --- Recording a miss -----------------------------------------------------------

void BM_RecordMiss(benchmark::State& state)
{
    Training training;
    for (auto _ : state) training.trainer->SetXStatus();
}
BENCHMARK(BM_RecordMiss)->Unit(benchmark::kMillisecond);

void BM_RecordMiss_Floor(benchmark::State& state)
{
    Training training;
    Bare bare(training.path());
    sqlite3_stmt* update =
        bare.prepare("UPDATE Games SET Status = 'X' WHERE Book = 1 AND Puzzle = 1");
    for (auto _ : state) Bare::run(update);
}
BENCHMARK(BM_RecordMiss_Floor)->Unit(benchmark::kMillisecond);

// The same with a mark that changes at every run, so each one is a durable
// write (the floor above rewrites the same mark, which SQLite skips).
void BM_RecordMiss_DurableFloor(benchmark::State& state)
{
    Training training;
    Bare bare(training.path());
    // The journal the program writes with: a file it has written to keeps a
    // write-ahead log.
    bare.exec("PRAGMA journal_mode = WAL");
    sqlite3_stmt* update = bare.prepare("UPDATE Games SET Status = ? WHERE Book = 1 AND Puzzle = 1");
    int n = 0;
    for (auto _ : state) {
        sqlite3_bind_text(update, 1, ++n % 2 ? "X" : "x", -1, SQLITE_STATIC);
        Bare::run(update);
    }
}
BENCHMARK(BM_RecordMiss_DurableFloor)->Unit(benchmark::kMillisecond);

// --- A solved test: its attempt and its done mark in one transaction -----------

void BM_RecordSolve(benchmark::State& state)
{
    Training training;
    Trainer& t = *training.trainer;
    for (auto _ : state) {
        t.TestStarted();
        t.TestEnded(kMarkDone);
    }
}
BENCHMARK(BM_RecordSolve)->Unit(benchmark::kMillisecond);

void BM_RecordSolve_Floor(benchmark::State& state)
{
    Training training;
    Bare bare(training.path());
    bare.exec("PRAGMA journal_mode = WAL");
    // The mark changes at every run: an UPDATE that leaves a row as it was
    // writes nothing, and would measure no durable write at all.
    sqlite3_stmt* update = bare.prepare("UPDATE Games SET Status = ? WHERE Book = 1 AND Puzzle = 1");
    int n = 0;
    for (auto _ : state) {
        sqlite3_bind_text(update, 1, ++n % 2 ? " " : "x", -1, SQLITE_STATIC);
        Bare::run(update);
    }
}
BENCHMARK(BM_RecordSolve_Floor)->Unit(benchmark::kMillisecond);

// --- The statistics of 100,000 attempts: 650 cycles of 150 tests and some
// left ones ---------------------------------------------------------------------------

constexpr int kCycles = 650;
constexpr int kAttemptsPerCycle = 154;  // 150 to mate, 4 left

void writeLongHistory(const QString& path)
{
    Bare bare(path);
    bare.exec(kCreateAttemptsTable);
    bare.exec(kCreateCyclesTable);
    bare.exec("BEGIN");
    sqlite3_stmt* cycle = bare.prepare("INSERT INTO Cycles VALUES (?, ?, ?)");
    sqlite3_stmt* attempt = bare.prepare(
        "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, Wrong, "
        "Drill, Ended) VALUES (?, ?, ?, 'k', ?, ?, ?, ?, 0, 1)");
    const QDateTime start = QDateTime::fromString(QStringLiteral("2020-01-01T00:00:00Z"), Qt::ISODate);
    for (int c = 1; c <= kCycles; ++c) {
        const QByteArray begun = historyTime(start.addDays(3 * (c - 1))).toLatin1();
        const QByteArray ended = historyTime(start.addDays(3 * c)).toLatin1();
        sqlite3_bind_int(cycle, 1, c);
        sqlite3_bind_text(cycle, 2, begun.constData(), -1, SQLITE_TRANSIENT);
        if (c < kCycles) sqlite3_bind_text(cycle, 3, ended.constData(), -1, SQLITE_TRANSIENT);
        else sqlite3_bind_null(cycle, 3);
        Bare::run(cycle);
        for (int k = 0; k < kAttemptsPerCycle; ++k) {
            const QByteArray when =
                historyTime(start.addDays(3 * (c - 1)).addSecs(60 * k)).toLatin1();
            const char* result = k >= 150 ? "left" : k % 9 == 0 ? "missed" : k % 23 == 0 ? "shown" : "clean";
            sqlite3_bind_int(attempt, 1, c);
            sqlite3_bind_int(attempt, 2, k % 150 / 10 + 1);
            sqlite3_bind_int(attempt, 3, k % 10 + 1);
            sqlite3_bind_text(attempt, 4, when.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(attempt, 5, 50 + (k * 37 + c * 11) % 900);
            sqlite3_bind_text(attempt, 6, result, -1, SQLITE_STATIC);
            sqlite3_bind_int(attempt, 7, k % 9 == 0 ? 1 : 0);
            Bare::run(attempt);
        }
    }
    bare.exec("COMMIT");
}

struct LongHistory {
    ScratchDir dir;
    QString path() const { return dir.file(QStringLiteral("Quorbase.mdb")); }
    LongHistory()
    {
        writeDatabase(path(), fullBooks(15, QStringLiteral("x")));
        writeLongHistory(path());
    }
};

void BM_OpenStatistics(benchmark::State& state)
{
    LongHistory history;
    Connection connection;
    connection.open(QStringLiteral("Data Source=") + history.path());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        const Statistics s = statistics(readHistory(connection), now);
        if (s.cycles.size() != kCycles) state.SkipWithError("the cycles were not all read");
        benchmark::DoNotOptimize(s.slowest.data());
    }
}
BENCHMARK(BM_OpenStatistics)->Unit(benchmark::kMillisecond);

void BM_OpenStatistics_Floor(benchmark::State& state)
{
    LongHistory history;
    Bare bare(history.path());
    sqlite3_stmt* read = bare.prepare(
        "SELECT Id, Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, Wrong, Drill, Ended "
        "FROM Attempts ORDER BY Started, Id");
    for (auto _ : state) {
        if (Bare::run(read) != kCycles * kAttemptsPerCycle) state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_OpenStatistics_Floor)->Unit(benchmark::kMillisecond);

// The memory of every test from the same attempts, read and replayed, as the
// statistics window and quorvane-history --due figure it; against the same
// floor.
void BM_MemoryModel(benchmark::State& state)
{
    LongHistory history;
    Connection connection;
    connection.open(QStringLiteral("Data Source=") + history.path());
    for (auto _ : state) {
        TestMemories memories;
        memories.replay(readHistory(connection));
        if (memories.tests().size() != 150) state.SkipWithError("tests missing");
    }
}
BENCHMARK(BM_MemoryModel)->Unit(benchmark::kMillisecond);

// --- A grid click: the book reopened, the scores requeried and shown, the test
// loaded and painted -----------------------------------------------------------------

void BM_GridClick(benchmark::State& state)
{
    Training training;
    int book = 0;
    for (auto _ : state) {
        training.grid.setRow(1 + book++ % 15);
        training.trainer->GridMouseDown();
    }
}
BENCHMARK(BM_GridClick)->Unit(benchmark::kMicrosecond);

void BM_GridClick_Floor(benchmark::State& state)
{
    Training training;
    Bare bare(training.path());
    sqlite3_stmt* books = bare.prepare(bookQuery(1).toLatin1().constData());
    sqlite3_stmt* scores = bare.prepare(kScoreQuery);
    for (auto _ : state) {
        Bare::run(books);
        Bare::run(scores);
    }
}
BENCHMARK(BM_GridClick_Floor)->Unit(benchmark::kMicrosecond);

// --- A session set up on 15 full books, as at every start and switch: the file
// opened, the book and the scores read, its checks, the first test loaded ---------

void BM_SetGame(benchmark::State& state)
{
    Training training;
    for (auto _ : state) training.trainer->SetGame();
}
BENCHMARK(BM_SetGame)->Unit(benchmark::kMicrosecond);

void BM_SetGame_Floor(benchmark::State& state)
{
    Training training;
    const QByteArray books = bookQuery(1).toLatin1();
    for (auto _ : state) {
        Bare bare(training.path());
        Bare::run(bare.prepare(books.constData()));
        Bare::run(bare.prepare(kScoreQuery));
    }
}
BENCHMARK(BM_SetGame_Floor)->Unit(benchmark::kMicrosecond);

// --- The Reset statement on 150 rows -----------------------------------------------

void BM_ResetStatement(benchmark::State& state)
{
    Training training;
    Trainer& t = *training.trainer;
    for (auto _ : state) {
        RecordSet& games = TrainerInternals::gamesRecordSet(t);
        games.close();
        games.open(QString::fromLatin1(kResetStatement), TrainerInternals::database(t));
    }
}
BENCHMARK(BM_ResetStatement)->Unit(benchmark::kMillisecond);

void BM_ResetStatement_Floor(benchmark::State& state)
{
    Training training;
    Bare bare(training.path());
    for (auto _ : state) bare.exec(kResetStatement);
}
BENCHMARK(BM_ResetStatement_Floor)->Unit(benchmark::kMillisecond);

// --- The builder on a file of 302 records ------------------------------------------

// 302 records, every third one void: the builder reads them all and stores
// 150 (it stops at the 150th stored puzzle).
QByteArray puzzleFile()
{
    QByteArray file;
    for (int n = 1; n <= 302; ++n) {
        QByteArray moves = n % 3 == 0 ? QByteArray("XXX") : QByteArray("1213 8685 1314");
        moves.append(QByteArray(395 - moves.size(), ' '));
        file += moves + startingBoardText().toLatin1();
    }
    return file;
}

constexpr int kRowsBuilt = 150;

void BM_Builder(benchmark::State& state)
{
    ScratchDir dir;
    const QString source = dir.file(QStringLiteral("cmate.dat"));
    const QString target = dir.file(QStringLiteral("Quorbase.mdb"));
    QFile out(source);
    if (!out.open(QIODevice::WriteOnly) || out.write(puzzleFile()) < 0)
        throw std::runtime_error("cannot write cmate.dat");
    out.close();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        Connection connection;
        connection.openOrCreate(target);
        RecordSet rs;
        rs.open(bookQuery(1), connection);
        state.ResumeTiming();
        const BuildReport report = BuildDatabase(source, rs);
        if (report.stored != kRowsBuilt) state.SkipWithError("the builder stored a wrong count");
    }
}
BENCHMARK(BM_Builder)->Unit(benchmark::kMillisecond);

void BM_Builder_Floor(benchmark::State& state)
{
    ScratchDir dir;
    const QString target = dir.file(QStringLiteral("Quorbase.mdb"));
    const QByteArray board = startingBoardText().toLatin1();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        auto bare = std::make_unique<Bare>(target);
        bare->exec(kCreateGamesTable);
        sqlite3_stmt* insert = bare->prepare(
            "INSERT INTO Games (Book, Puzzle, Board, Moves, Status) VALUES (?, ?, ?, ?, 'X')");
        state.ResumeTiming();
        for (int k = 1; k <= kRowsBuilt; ++k) {
            sqlite3_bind_int(insert, 1, (k - 1) / 10 + 1);
            sqlite3_bind_int(insert, 2, k % 10 + 1);
            sqlite3_bind_text(insert, 3, board.constData(), board.size(), SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, "1213 8685 1314", -1, SQLITE_STATIC);
            Bare::run(insert);
        }
        state.PauseTiming();
        bare.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Builder_Floor)->Unit(benchmark::kMillisecond);

}  // namespace
