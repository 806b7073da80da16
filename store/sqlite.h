// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A thin layer over SQLite's own C interface: an open database handle and
// prepared statements that finalize themselves, and one exception that
// carries the engine's result code and its own words (sqlite3_errmsg). The
// store's files speak to SQLite only through these, or through the raw
// handle for what this layer does not wrap (backups, hooks, file controls).

#include <sqlite3.h>

#include <QString>
#include <QVariant>
#include <stdexcept>

namespace quorvane::sqlite {

// A failure of the engine: its result code (extended) and its message.
class Error : public std::runtime_error {
public:
    Error(int code, const QString& text);
    int code() const { return code_; }
    // The primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...).
    int primary() const { return code_ & 0xff; }
    QString text() const { return text_; }
    // The file is held by another connection (SQLITE_BUSY or SQLITE_LOCKED).
    bool busy() const;

private:
    int code_;
    QString text_;
};

// The Error for a result code of `db`, with the engine's message for it.
Error errorOf(sqlite3* db, int code);

// A value bound to the ?s of a statement (counted from 0): a null QVariant
// binds NULL, a whole number an integer, a floating one a real, bytes a
// blob, anything else text. Returns the engine's result code.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value);
// A column of the current row as the engine keeps it: an integer, a real,
// a text, bytes, or a null QVariant.
QVariant columnValue(sqlite3_stmt* statement, int column);

// One open database connection; closed when it goes.
class Database {
public:
    Database() = default;
    ~Database() { close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file at path (a plain path, never a URI) with the
    // SQLITE_OPEN_* flags, for use by one thread at a time. Throws Error;
    // the handle is closed again then.
    void open(const QString& path, int flags);
    // Closes the connection; every statement prepared on it must be
    // finalized first.
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    // Runs one or more statements that return no rows.
    void execute(const char* sql);

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement. Each run binds its values, steps through its rows
// and ends with reset(), so a statement kept between runs holds no lock.
class Statement {
public:
    Statement() = default;
    // Prepares sql on db; throws Error when it cannot be prepared.
    Statement(sqlite3* db, const QString& sql);
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Values for the ?s, counted from 0, as bindValue() binds them.
    void bind(int index, const QVariant& value) { check(bindValue(statement_, index, value)); }
    void bind(int index, qint64 value);
    void bind(int index, const QString& value);

    // The next row: true while there is one, false at the end. Throws Error.
    bool step();
    // Steps to the end of a statement that returns no rows.
    void run();
    // Back to the start, with the bound values cleared.
    void reset();

    // Whether the statement returns rows (it has result columns).
    bool returnsRows() const;
    // Whether the statement leaves the database unchanged.
    bool readOnly() const;
    int columnCount() const;
    QString columnName(int column) const;
    // A long history reads a million values through these three.
    int type(int column) const { return sqlite3_column_type(statement_, column); }
    bool isNull(int column) const { return type(column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(statement_, column); }
    QString text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement_, column));
    }
    // The value as the engine keeps it (see columnValue()).
    QVariant value(int column) const { return columnValue(statement_, column); }

    // The rows the last run of this statement inserted, changed or deleted.
    int changes() const;
    sqlite3_stmt* get() const { return statement_; }

private:
    void check(int rc) const;
    sqlite3_stmt* statement_ = nullptr;
};

// Resets a statement when the scope that runs it ends, however it ends.
class ResetAtEnd {
public:
    explicit ResetAtEnd(Statement& statement) : statement_(statement) {}
    ~ResetAtEnd() { statement_.reset(); }
    ResetAtEnd(const ResetAtEnd&) = delete;
    ResetAtEnd& operator=(const ResetAtEnd&) = delete;

private:
    Statement& statement_;
};

}  // namespace quorvane::sqlite
