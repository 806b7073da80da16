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
        sqlite::Statement running(
            db,
            "SELECT (SELECT MAX(Cycle) FROM Cycles WHERE Finished IS NULL), MAX(Cycle) FROM "
            "Cycles");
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
        sqlite::Statement start(db, "INSERT INTO Cycles (Cycle, Started) VALUES (?, ?)");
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
        const char* sql = nullptr;
        if (attempt.id == 0) {
            sql = "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, "
                  "Wrong, Drill, Ended) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
            values = {QVariant(attempt.cycle),  QVariant(attempt.book),
                      QVariant(attempt.puzzle), QVariant(attempt.key),
                      QVariant(historyTime(attempt.started)), QVariant(attempt.tenths),
                      QVariant(attempt.result), QVariant(attempt.wrong),
                      QVariant(attempt.drill ? 1 : 0), QVariant(attempt.ended ? 1 : 0)};
        } else {
            sql = "UPDATE Attempts SET Tenths = ?, Result = ?, Wrong = ?, Ended = ? WHERE Id = ?";
            values = {QVariant(attempt.tenths), QVariant(attempt.result), QVariant(attempt.wrong),
                      QVariant(attempt.ended ? 1 : 0), QVariant(attempt.id)};
        }
        sqlite::Statement write(db, sql);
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
            undo();
            damagedFile_ = connection_.fileName();
            report = damage.message() +
                     QStringLiteral(
                         ".\nYour marks are kept; attempts are not recorded while the history "
                         "is damaged. To record them again, close Quorvane and rename or "
                         "remove the tables Attempts and Cycles of %1 (with sqlite3, say).")
                         .arg(shortName(connection_.fileName()));
        } catch (...) {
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
                sqlite::Statement close(connection_.handle(),
                                        "UPDATE Cycles SET Finished = ? WHERE Cycle = ?");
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
