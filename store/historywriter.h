// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing the attempt history (store/history.h): an attempt or a Reset in one
// durable transaction with the marks it goes with.

#include <QDateTime>
#include <QString>
#include <functional>

#include "store/database.h"
#include "store/history.h"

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
    // The opening of the connection (Connection::opening) whose history
    // tables were found sound or made; 0 before the first write.
    quint64 tablesChecked_ = 0;
    // The file whose history was found damaged; its marks go on alone.
    QString damagedFile_;
};

}  // namespace quorvane
