// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The attempt history: every attempt of a test, in the table Attempts of the
// puzzle database, and the cycles of training, in the table Cycles. A cycle
// runs from one Reset to the next. Both tables are made by the first write,
// never by reading: a database without them opens, trains and reads as an
// empty history, and Games keeps its shape for older versions of the program.
//
// This header holds the rows themselves: historywriter.h writes them and
// historyreader.h reads them; what is figured from them and the text made of
// them are in training/historyfigures.h and training/historytext.h.

#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

namespace quorvane {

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
inline constexpr const char* kResultHinted = "hinted";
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
    // The tests (book, test) the puzzle database holds, read with the
    // history: what is never reviewed of them is new.
    QVector<QPair<int, int>> tests;
};

}  // namespace quorvane
