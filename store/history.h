// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The attempt history: every attempt of a test, in the table Attempts of the
// puzzle database, and the cycles of training, in the table Cycles. A cycle
// runs from one Reset to the next. Both tables are made by the first write,
// never by reading: a database without them opens, trains and reads as an
// empty history, and Games keeps its shape for older versions of the program.

#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

#include "store/database.h"

namespace quorvane {

// Books are numbered 1 to 15.
inline constexpr int kBooksInHistory = 15;

inline constexpr const char* kCreateAttemptsTable =
    "CREATE TABLE IF NOT EXISTS Attempts (Id INTEGER PRIMARY KEY, Cycle INTEGER NOT NULL, "
    "Book INTEGER NOT NULL, Puzzle INTEGER NOT NULL, PuzzleKey TEXT NOT NULL, "
    "Started TEXT NOT NULL, Tenths INTEGER NOT NULL, Result TEXT NOT NULL, "
    "Wrong INTEGER NOT NULL, Drill INTEGER NOT NULL, Ended INTEGER NOT NULL)";
inline constexpr const char* kCreateCyclesTable =
    "CREATE TABLE IF NOT EXISTS Cycles (Cycle INTEGER PRIMARY KEY, Started TEXT NOT NULL, "
    "Finished TEXT)";

// How an attempt went.
inline constexpr const char* kResultClean = "clean";
inline constexpr const char* kResultMissed = "missed";
inline constexpr const char* kResultShown = "shown";
inline constexpr const char* kResultLeft = "left";

// What identifies a puzzle beyond its book and test number: a rebuilt
// collection puts other puzzles under the same numbers.
QString puzzleKey(const QString& board, const QString& moves);

// A time as the history keeps it: ISO 8601 in UTC with a "Z".
QString historyTime(const QDateTime& utc);

// One attempt as it is written. `id` is 0 until the first write gives it
// its row; later writes of the same attempt change that row.
struct Attempt {
    qint64 id = 0;
    int cycle = 0;
    int book = 0;
    int puzzle = 0;
    QString key;
    QDateTime started;
    int tenths = 0;
    QString result;
    int wrong = 0;
    bool drill = false;
    bool ended = false;
};

}  // namespace quorvane
Q_DECLARE_TYPEINFO(quorvane::Attempt, Q_RELOCATABLE_TYPE);
namespace quorvane {

// The attempt history of a file cannot be written: its tables are damaged
// or hold what no history of this program holds.
class HistoryDamaged : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// Writing the history of one open puzzle database.
class HistoryWriter {
public:
    explicit HistoryWriter(Connection& connection) : connection_(connection) {}

    // Runs `marks` (the writes to Games) and writes `attempt` in one durable
    // transaction: both or neither. When the history alone cannot be
    // written (a damaged table), the marks are written by themselves, the
    // damage is told once to onDamaged, and from then on the marks of that
    // file are written without their history.
    void writeWithMarks(Attempt& attempt, const std::function<void()>& marks);
    // Closes the running cycle and starts the next one, in one transaction
    // with `marks` (the Reset of every mark); the marks alone when the
    // history is damaged, as above.
    void startNextCycle(const QDateTime& now, const std::function<void()>& marks);
    // The running cycle, made with the tables when there is none yet.
    int runningCycle(const QDateTime& now);
    // Told, once per file, what is wrong with its history and what to do.
    std::function<void(const QString& message)> onDamaged;

private:
    void ensureTables(const QDateTime& now);
    // Runs `marks` and `history` in one durable transaction. When `history`
    // fails with HistoryDamaged the marks are written by themselves; `undo`
    // puts back what `history` changed in memory whenever its writes do not
    // last.
    void inTransaction(const std::function<void()>& marks, const std::function<void()>& history,
                       const std::function<void()>& undo);
    void writeAttempt(Attempt& attempt);
    [[noreturn]] void failHistory(const QString& what);

    Connection& connection_;
    int cycle_ = 0;
    // The file whose history was found damaged; its marks go on alone.
    QString damagedFile_;
};

// --- Reading -------------------------------------------------------------------

struct CycleRow {
    int cycle = 0;
    QDateTime started;
    QDateTime finished;  // null while the cycle runs
};

struct History {
    QVector<CycleRow> cycles;   // in cycle order
    QVector<Attempt> attempts;  // in the order they were started
    // Rows left out because they hold what no history of the program
    // writes (a cycle number out of range, a negative time or count).
    int skipped = 0;
    // Where each test (book, test) came from, when its collection says
    // (readTestSources); not read from the database.
    QMap<QPair<int, int>, QString> sources;
};

// Reads the history of an open connection; empty when the tables were never
// made.
History readHistory(Connection& connection);
// Reads the history of the database file at path without writing to it (no
// journal, no tables made): the export's way in.
History readHistoryFile(const QString& path);

// The figures of one cycle. Drill attempts count in none of them. A test
// counts once in a cycle, however often it came round: it is done when one
// of its attempts reached check mate, and clean when none of them missed a
// square or used Show.
struct CycleFigures {
    int cycle = 0;
    QDateTime started;
    QDateTime finished;    // null while running
    int calendarDays = 0;  // local days from its start to its end (or to now), both counted
    int testsDone = 0;     // tests that reached check mate
    std::optional<double> cleanPercent;  // none while no test is done
    qint64 totalTenths = 0;              // thinking time of all its attempts, left ones too
    double medianSeconds = 0;            // of the done tests, each with all its time in the cycle
    // Total time against the last cycle before it that has attempts, in
    // percent (-40 = 40 % less); none while this one has none.
    std::optional<double> changePercent;
    // The last cycle before it with attempts, 0 when none: the one its
    // change and its target (half that cycle's time) are taken from.
    int comparedCycle = 0;
};

QVector<CycleFigures> cycleFigures(const History& history, const QDateTime& now);

// One book in one cycle.
struct BookFigures {
    int book = 0;
    int done = 0;
    int clean = 0;
    qint64 tenths = 0;
};

// A test of a cycle with its time (all its attempts in the cycle) and how it
// went: "clean", or "missed" or "shown" when any attempt was.
struct TestFigure {
    int book = 0;
    int puzzle = 0;
    qint64 tenths = 0;
    QString result;
};

// The figures of the statistics window, read in one pass.
struct Statistics {
    QVector<CycleFigures> cycles;
    // Per book 1 to 15: the running (or last) cycle and the last cycle
    // before it that has attempts (0 and no books when there is none).
    int currentCycle = 0;
    int previousCycle = 0;
    QVector<BookFigures> currentBooks;
    QVector<BookFigures> previousBooks;
    // The last finished cycle with attempts (or the running one when none
    // has): its slowest done tests, slowest first, and its missed and shown
    // ones in book and test order.
    int reviewedCycle = 0;
    QVector<TestFigure> slowest;
    QVector<TestFigure> missed;
    int skipped = 0;
};

Statistics statistics(const History& history, const QDateTime& now, int slowestCount = 10);

// The tests to drill, in book and test order: those the reviewed cycle (as
// above) missed, showed, or solved in more than twice its median time.
QVector<TestFigure> drillQueue(const History& history);

// "12:05" for seconds as minutes and seconds, "1:02:05" past an hour.
QString durationText(double seconds);

// The export's lines: a cycle's figures (with the header above them), and
// a finished attempt as a line of CSV (with its header).
QString cycleLineHeader();
QString cycleLine(const CycleFigures& figures);
inline constexpr const char* kAttemptCsvHeader =
    "cycle,book,test,started,seconds,result,wrong,drill";
QString attemptCsvLine(const Attempt& attempt);
// A field of CSV as RFC 4180 writes it: quoted, with its quotes doubled,
// when it holds a comma, a quote or a line break.
QString csvField(const QString& text);

}  // namespace quorvane
