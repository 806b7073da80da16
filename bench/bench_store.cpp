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
#include "support/session.h"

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

// --- The Reset statement on 150 rows -----------------------------------------------

void BM_ResetStatement(benchmark::State& state)
{
    Training training;
    Trainer& t = *training.trainer;
    for (auto _ : state) {
        t.adoGamesRS.close();
        t.adoGamesRS.open(QString::fromLatin1(kResetStatement), t.adoGamesDB);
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
