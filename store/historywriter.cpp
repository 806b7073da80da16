// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/historywriter.h"

#include <sqlite3.h>

#include <limits>

#include "store/historytables.h"
#include "store/sqlite.h"

namespace quorvane {

using historytables::historyDamage;
using historytables::shortName;

void HistoryWriter::failHistory(const QString& what)
{
    throw HistoryDamaged(QStringLiteral("%1: the attempt history could not be written: %2")
                             .arg(shortName(connection_.fileName()), what)
                             .toStdString());
}

void HistoryWriter::ensureTables(const QDateTime& now)
{
    sqlite3* const db = connection_.handle();
    // The tables' shape is looked at on the first write of each file
    // opened: only a hand edit changes it, and a statement of this writer
    // that no longer fits the tables fails as damage all the same.
    if (tablesChecked_ != connection_.opening()) {
        bool exists = false;
        const QString damage = historyDamage(db, exists);
        if (!damage.isEmpty()) failHistory(damage);
        try {
            if (!exists) {
                for (const char* sql : {kCreateAttemptsTable, kCreateCyclesTable})
                    sqlite::Statement(db, sql).run();
            }
        } catch (const sqlite::Error& error) {
            failHistory(error.text());
        }
        tablesChecked_ = connection_.opening();
    }
    // Cycle numbers are whole numbers from 1 up; a file that holds others
    // (written by hand, or damaged) gets no cycle written on a wrong number.
    const auto cycleNumber = [this](const QVariant& value) {
        bool number = false;
        const qint64 cycle = value.toLongLong(&number);
        if (!number || value.typeId() == QMetaType::Double || cycle < 1 ||
            cycle >= std::numeric_limits<int>::max())
            failHistory(QStringLiteral("its table Cycles holds the cycle number %1, which no "
                                       "cycle of Quorvane has")
                            .arg(value.toString()));
        return static_cast<int>(cycle);
    };
    QVariant open;
    QVariant last;
    try {
        // Every write asks again: another window on the file may have
        // started the next cycle since.
        sqlite::Statement& running = connection_.statement(QStringLiteral(
            "SELECT (SELECT MAX(Cycle) FROM Cycles WHERE Finished IS NULL), MAX(Cycle) FROM "
            "Cycles"));
        const sqlite::ResetAtEnd reset(running);
        if (running.step()) {
            open = running.value(0);
            last = running.value(1);
        }
    } catch (const sqlite::Error& error) {
        failHistory(error.text());
    }
    if (!open.isNull()) {
        cycle_ = cycleNumber(open);
        return;
    }
    const int next = last.isNull() ? 1 : cycleNumber(last) + 1;
    // The first write of a collection starts its first cycle.
    try {
        sqlite::Statement& start = connection_.statement(
            QStringLiteral("INSERT INTO Cycles (Cycle, Started) VALUES (?, ?)"));
        const sqlite::ResetAtEnd reset(start);
        start.bind(0, qint64(next));
        start.bind(1, historyTime(now));
        start.run();
    } catch (const sqlite::Error& error) {
        failHistory(error.text());
    }
    cycle_ = next;
}

int HistoryWriter::runningCycle(const QDateTime& now)
{
    ensureTables(now);
    return cycle_;
}

void HistoryWriter::writeAttempt(Attempt& attempt)
{
    sqlite3* const db = connection_.handle();
    try {
        QVector<QVariant> values;
        QString sql;
        if (attempt.id == 0) {
            sql = QStringLiteral(
                "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, "
                "Wrong, Drill, Ended) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            values = {QVariant(attempt.cycle),  QVariant(attempt.book),
                      QVariant(attempt.puzzle), QVariant(attempt.key),
                      QVariant(historyTime(attempt.started)), QVariant(attempt.tenths),
                      QVariant(attempt.result), QVariant(attempt.wrong),
                      QVariant(attempt.drill ? 1 : 0), QVariant(attempt.ended ? 1 : 0)};
        } else {
            sql = QStringLiteral(
                "UPDATE Attempts SET Tenths = ?, Result = ?, Wrong = ?, Ended = ? WHERE Id = ?");
            values = {QVariant(attempt.tenths), QVariant(attempt.result), QVariant(attempt.wrong),
                      QVariant(attempt.ended ? 1 : 0), QVariant(attempt.id)};
        }
        // An attempt is written at every test: the connection keeps both
        // statements prepared.
        sqlite::Statement& write = connection_.statement(sql);
        const sqlite::ResetAtEnd reset(write);
        for (int i = 0; i < values.size(); ++i) write.bind(i, values[i]);
        write.run();
        if (attempt.id == 0) attempt.id = sqlite3_last_insert_rowid(db);
    } catch (const sqlite::Error& error) {
        failHistory(error.text());
    }
}

void HistoryWriter::inTransaction(const std::function<void()>& marks,
                                  const std::function<void()>& history,
                                  const std::function<void()>& undo)
{
    QString report;
    if (damagedFile_.isEmpty() || damagedFile_ != connection_.fileName()) {
        damagedFile_.clear();
        try {
            connection_.write([&] {
                if (marks) marks();
                history();
            });
            return;
        } catch (const HistoryDamaged& damage) {
            // Tables made in a transaction that did not last are gone again.
            tablesChecked_ = 0;
            undo();
            damagedFile_ = connection_.fileName();
            report = damage.message() +
                     QStringLiteral(
                         ".\nYour marks are kept; attempts are not recorded while the history "
                         "is damaged. To record them again, close Quorvane and rename or "
                         "remove the tables Attempts and Cycles of %1 (with sqlite3, say).")
                         .arg(shortName(connection_.fileName()));
        } catch (...) {
            tablesChecked_ = 0;
            undo();
            throw;
        }
    }
    // The marks still count: they are written by themselves, then the
    // damage is told.
    if (marks) connection_.write(marks);
    if (!report.isEmpty() && onDamaged) onDamaged(report);
}

void HistoryWriter::writeWithMarks(Attempt& attempt, const std::function<void()>& marks)
{
    const qint64 idBefore = attempt.id;
    const int cycleBefore = attempt.cycle;
    inTransaction(
        marks,
        [this, &attempt] {
            ensureTables(attempt.started.isValid() ? attempt.started
                                                   : QDateTime::currentDateTimeUtc());
            if (attempt.cycle == 0) attempt.cycle = cycle_;
            writeAttempt(attempt);
        },
        [&attempt, idBefore, cycleBefore] {
            attempt.id = idBefore;
            attempt.cycle = cycleBefore;
        });
}

void HistoryWriter::startNextCycle(const QDateTime& now, const std::function<void()>& marks)
{
    inTransaction(
        marks,
        [this, &now] {
            ensureTables(now);
            try {
                sqlite::Statement& close = connection_.statement(
                    QStringLiteral("UPDATE Cycles SET Finished = ? WHERE Cycle = ?"));
                const sqlite::ResetAtEnd reset(close);
                close.bind(0, historyTime(now));
                close.bind(1, qint64(cycle_));
                close.run();
            } catch (const sqlite::Error& error) {
                failHistory(error.text());
            }
            ensureTables(now);
        },
        [] {});
}

}  // namespace quorvane
