// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/testdb.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

#include "store/database.h"

namespace quorvane::test {

ScratchDir::ScratchDir() : previous_(QDir::currentPath())
{
    // Thrown before the working directory changes, as the destructor that restores it does not run
    // for a constructor that throws.
    if (!dir_.isValid()) throw std::runtime_error("no temporary directory");
    QDir::setCurrent(dir_.path());
}

// This body runs before the members are destroyed, so the process has left the directory by the
// time dir_ goes.
ScratchDir::~ScratchDir() { QDir::setCurrent(previous_); }

void writeDatabase(const QString& path, const QVector<FixtureRow>& rows)
{
    withConnection(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(kCreateGamesTable)))
            throw std::runtime_error(query.lastError().text().toStdString());
        // One transaction spares a commit for every row; if an insert throws, commit() is not
        // reached.
        db.transaction();
        query.prepare(QStringLiteral(
            "INSERT INTO Games (Book, Puzzle, Board, Moves, Status) VALUES (?, ?, ?, ?, ?)"));
        for (const FixtureRow& row : rows) {
            // Values are bound by position, so these calls must keep the order of the columns in
            // the INSERT. After exec() the next row binds from the first place again.
            query.addBindValue(row.book);
            query.addBindValue(row.puzzle);
            query.addBindValue(row.board);
            query.addBindValue(row.moves);
            query.addBindValue(row.status);
            if (!query.exec()) throw std::runtime_error(query.lastError().text().toStdString());
        }
        db.commit();
        return 0;
    });
}

QString startingBoardText()
{
    // Makes 64 characters, 8 + 8 + 32 + 8 + 8, one for each square, row by row.
    return QStringLiteral("rkbqcbkr") + QString(8, u'p') + QString(32, u'*') + QString(8, u'P') +
           QStringLiteral("RKBQCBKR");
}

QString boardText(const Position& grid)
{
    QString text;
    // Indices start at 1 and the column runs fastest, so grid(2, 1) lands at position 8 of the
    // text.
    for (int row = 1; row <= 8; ++row)
        for (int column = 1; column <= 8; ++column) text.append(grid(row, column));
    return text;
}

QVector<FixtureRow> fullBooks(int books, const QString& status, const QString& moves)
{
    QVector<FixtureRow> rows;
    for (int book = 1; book <= books; ++book) {
        // Ten puzzles a book, both numbered from 1: two books give 20 rows, from (1, 1) to (2,
        // 10), all with the same board, moves and status.
        for (int puzzle = 1; puzzle <= 10; ++puzzle)
            rows.append({book, puzzle, startingBoardText(), moves, status});
    }
    return rows;
}

QString storedStatus(const QString& path, int book, int puzzle)
{
    return withConnection(path, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT Status FROM Games WHERE Book = ? AND Puzzle = ?"));
        query.addBindValue(book);
        query.addBindValue(puzzle);
        // The marker text sets a missing row or a failed query apart from a row whose Status is
        // empty or NULL, which gives an empty string.
        if (!query.exec() || !query.next()) return QStringLiteral("<no row>");
        return query.value(0).toString();
    });
}

}  // namespace quorvane::test
