// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/historywriter.h"

#include <QSqlQuery>
#include <limits>

#include "store/historytables.h"

namespace quorvane {

using historytables::engineText;
using historytables::historyDamage;
using historytables::Query;
using historytables::shortName;

void HistoryWriter::failHistory(const QString& what)
{
    throw HistoryDamaged(QStringLiteral("%1: the attempt history could not be written: %2")
                             .arg(shortName(connection_.fileName()), what)
                             .toStdString());
}

void HistoryWriter::ensureTables(const QDateTime& now)
{
    const QSqlDatabase db = connection_.database();
    bool exists = false;
    const QString damage = historyDamage(db, exists);
    if (!damage.isEmpty()) failHistory(damage);
    if (!exists) {
        for (const char* sql : {kCreateAttemptsTable, kCreateCyclesTable}) {
            Query create(db);
            if (!create.query.exec(QString::fromLatin1(sql)))
                failHistory(engineText(create.query.lastError()));
        }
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
    Query running(db);
    if (!running.query.exec(QStringLiteral(
            "SELECT (SELECT MAX(Cycle) FROM Cycles WHERE Finished IS NULL), MAX(Cycle) FROM "
            "Cycles")) ||
        !running.query.next())
        failHistory(engineText(running.query.lastError()));
    const QVariant open = running.query.value(0);
    const QVariant last = running.query.value(1);
    running.query.finish();
    if (!open.isNull()) {
        cycle_ = cycleNumber(open);
        return;
    }
    const int next = last.isNull() ? 1 : cycleNumber(last) + 1;
    // The first write of a collection starts its first cycle.
    Query start(db);
    start.query.prepare(QStringLiteral("INSERT INTO Cycles (Cycle, Started) VALUES (?, ?)"));
    start.query.addBindValue(next);
    start.query.addBindValue(historyTime(now));
    if (!start.query.exec()) failHistory(engineText(start.query.lastError()));
    cycle_ = next;
}

int HistoryWriter::runningCycle(const QDateTime& now)
{
    ensureTables(now);
    return cycle_;
}

void HistoryWriter::writeAttempt(Attempt& attempt)
{
    const QSqlDatabase db = connection_.database();
    Query write(db);
    if (attempt.id == 0) {
        write.query.prepare(QStringLiteral(
            "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, Wrong, "
            "Drill, Ended) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const QVariant& value :
             {QVariant(attempt.cycle), QVariant(attempt.book), QVariant(attempt.puzzle),
              QVariant(attempt.key), QVariant(historyTime(attempt.started)),
              QVariant(attempt.tenths), QVariant(attempt.result), QVariant(attempt.wrong),
              QVariant(attempt.drill ? 1 : 0), QVariant(attempt.ended ? 1 : 0)})
            write.query.addBindValue(value);
    } else {
        write.query.prepare(QStringLiteral(
            "UPDATE Attempts SET Tenths = ?, Result = ?, Wrong = ?, Ended = ? WHERE Id = ?"));
        for (const QVariant& value :
             {QVariant(attempt.tenths), QVariant(attempt.result), QVariant(attempt.wrong),
              QVariant(attempt.ended ? 1 : 0), QVariant(attempt.id)})
            write.query.addBindValue(value);
    }
    if (!write.query.exec()) failHistory(engineText(write.query.lastError()));
    if (attempt.id == 0) attempt.id = write.query.lastInsertId().toLongLong();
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
            Query close(connection_.database());
            close.query.prepare(QStringLiteral("UPDATE Cycles SET Finished = ? WHERE Cycle = ?"));
            close.query.addBindValue(historyTime(now));
            close.query.addBindValue(cycle_);
            if (!close.query.exec()) failHistory(engineText(close.query.lastError()));
            ensureTables(now);
        },
        [] {});
}

}  // namespace quorvane
