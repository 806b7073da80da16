// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/historytables.h"

#include <QFileInfo>

#include "store/sqlite.h"

namespace quorvane::historytables {

namespace {

const char* const kAttemptsColumns[] = {"Id",        "Cycle",   "Book",   "Puzzle",
                                        "PuzzleKey", "Started", "Tenths", "Result",
                                        "Wrong",     "Drill",   "Ended"};
const char* const kCyclesColumns[] = {"Cycle", "Started", "Finished"};

}  // namespace

QString shortName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The columns of a table; empty when there is no such table.
QStringList columnsOf(sqlite3* db, const QString& table, QString& error)
{
    QStringList columns;
    try {
        sqlite::Statement probe(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (probe.step()) columns << probe.text(1);
    } catch (const sqlite::Error& failure) {
        error = failure.text();
        columns.clear();
    }
    return columns;
}

// What is wrong with the history tables of db, or an empty text; `exists`
// says whether they are there at all.
QString historyDamage(sqlite3* db, bool& exists)
{
    QString error;
    const QStringList attempts = columnsOf(db, QStringLiteral("Attempts"), error);
    if (!error.isEmpty()) return error;
    const QStringList cycles = columnsOf(db, QStringLiteral("Cycles"), error);
    if (!error.isEmpty()) return error;
    exists = !attempts.isEmpty() || !cycles.isEmpty();
    if (!exists) return {};
    if (attempts.isEmpty()) return QStringLiteral("the table Attempts is missing");
    if (cycles.isEmpty()) return QStringLiteral("the table Cycles is missing");
    for (const char* column : kAttemptsColumns) {
        if (!attempts.contains(QLatin1String(column), Qt::CaseInsensitive))
            return QStringLiteral("its table Attempts has no column %1").arg(QLatin1String(column));
    }
    for (const char* column : kCyclesColumns) {
        if (!cycles.contains(QLatin1String(column), Qt::CaseInsensitive))
            return QStringLiteral("its table Cycles has no column %1").arg(QLatin1String(column));
    }
    return {};
}

}  // namespace quorvane::historytables
