// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/testdb.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <stdexcept>

#include "store/database.h"
#include "store/sqlite.h"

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

namespace {

// Binds values to the ?s of statement, in order, as the store binds them.
void bindAll(sqlite3_stmt* statement, const QVariantList& values)
{
    for (int i = 0; i < values.size() && i < sqlite3_bind_parameter_count(statement); ++i)
        sqlite::bindValue(statement, i, values[i]);
}

}  // namespace

SqlFile::SqlFile(const QString& path, int busyTimeoutMs)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string why = path.toStdString() + ": " + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw std::runtime_error(why);
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs);
}

SqlFile::~SqlFile()
{
    sqlite3_close_v2(db_);
}

bool SqlFile::exec(const QString& sql, const QVariantList& values)
{
    const QByteArray text = sql.toUtf8();
    const char* next = text.constData();
    while (*next) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, next, -1, &statement, &next) != SQLITE_OK) {
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
        if (!statement) continue;  // blanks or a comment after the last statement
        bindAll(statement, values);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) {
            error_ = QString::fromUtf8(sqlite3_errmsg(db_));
            return false;
        }
    }
    return true;
}

QVector<QVariantList> SqlFile::rows(const QString& sql, const QVariantList& values)
{
    QVector<QVariantList> rows;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr);
    if (rc == SQLITE_OK && statement) {
        bindAll(statement, values);
        const int columns = sqlite3_column_count(statement);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QVariantList row;
            for (int column = 0; column < columns; ++column)
                row << sqlite::columnValue(statement, column);
            rows << row;
        }
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        qWarning("%s: %s", qPrintable(sql), qPrintable(error_));
    }
    return rows;
}

QStringList SqlFile::lines(const QString& sql, QChar separator)
{
    QStringList lines;
    for (const QVariantList& row : rows(sql)) {
        QStringList fields;
        for (const QVariant& value : row) fields << value.toString();
        lines << fields.join(separator);
    }
    return lines;
}

QVariant SqlFile::value(const QString& sql, const QVariantList& values)
{
    const QVector<QVariantList> found = rows(sql, values);
    return found.isEmpty() || found.first().isEmpty() ? QVariant() : found.first().first();
}

QStringList SqlFile::tables()
{
    QStringList names;
    for (const QVariantList& row :
         rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        names << row.first().toString();
    return names;
}

QStringList openDescriptors(const QString& path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    const QStringList names{file, file + QStringLiteral("-journal"), file + QStringLiteral("-wal"),
                            file + QStringLiteral("-shm")};
    QStringList open;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : descriptors.entryList(QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(entry));
        if (names.contains(target)) open << target;
    }
    open.sort();
    return open;
}

void writeDatabase(const QString& path, const QVector<FixtureRow>& rows)
{
    SqlFile db(path);
    if (!db.exec(QString::fromLatin1(kCreateGamesTable)) || !db.exec(QStringLiteral("BEGIN")))
        throw std::runtime_error(db.error().toStdString());
    for (const FixtureRow& row : rows) {
        if (!db.exec(QStringLiteral("INSERT INTO Games (Book, Puzzle, Board, Moves, Status) VALUES "
                                    "(?, ?, ?, ?, ?)"),
                     {row.book, row.puzzle, row.board, row.moves, row.status}))
            throw std::runtime_error(db.error().toStdString());
    }
    if (!db.exec(QStringLiteral("COMMIT"))) throw std::runtime_error(db.error().toStdString());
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
    SqlFile db(path);
    const QVector<QVariantList> found = db.rows(
        QStringLiteral("SELECT Status FROM Games WHERE Book = ? AND Puzzle = ?"), {book, puzzle});
    return found.isEmpty() ? QStringLiteral("<no row>") : found.first().first().toString();
}

}  // namespace quorvane::test
