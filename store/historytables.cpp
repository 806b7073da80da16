// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/historytables.h"

#include <QFileInfo>

namespace quorvane::historytables {

namespace {

const char* const kAttemptsColumns[] = {"Id",        "Cycle",   "Book",   "Puzzle",
                                        "PuzzleKey", "Started", "Tenths", "Result",
                                        "Wrong",     "Drill",   "Ended"};
const char* const kCyclesColumns[] = {"Cycle", "Started", "Finished"};

}  // namespace

QString engineText(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

QString shortName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The columns of a table; empty when there is no such table.
QStringList columnsOf(const QSqlDatabase& db, const QString& table, QString& error)
{
    Query probe(db);
    QStringList columns;
    if (!probe.query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        error = engineText(probe.query.lastError());
        return columns;
    }
    while (probe.query.next()) columns << probe.query.value(1).toString();
    return columns;
}

// What is wrong with the history tables of db, or an empty text; `exists`
// says whether they are there at all.
QString historyDamage(const QSqlDatabase& db, bool& exists)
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
