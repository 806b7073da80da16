// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/sqlite.h"

#include <sqlite3.h>

#include <QFile>
#include <utility>

namespace quorvane::sqlite {

Error::Error(int code, const QString& text)
    : std::runtime_error(text.toStdString()), code_(code), text_(text)
{
}

bool Error::busy() const
{
    return primary() == SQLITE_BUSY || primary() == SQLITE_LOCKED;
}

Error errorOf(sqlite3* db, int code)
{
    // The connection's message belongs to its last call; a code of another
    // call (a close, a failed open without a handle) has the generic text.
    const bool own = db && (sqlite3_extended_errcode(db) == code || sqlite3_errcode(db) == code);
    const char* text = own ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return Error(code, QString::fromUtf8(text).trimmed());
}

int bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    const int slot = index + 1;
    if (value.isNull()) return sqlite3_bind_null(statement, slot);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(statement, slot, value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return sqlite3_bind_int64(statement, slot, qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, slot, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(statement, slot, bytes.constData(), int(bytes.size()),
                                 SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, slot, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT);
    }
    }
}

QVariant columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return QVariant(QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
            sqlite3_column_bytes(statement, column)));
    }
}

// --- Database -------------------------------------------------------------------

void Database::open(const QString& path, int flags)
{
    close();
    sqlite3* db = nullptr;
    // A connection is used by one thread at a time, so the engine need not
    // take its lock around every call (a long history reads a million
    // values).
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const Error error = errorOf(db, rc);
        sqlite3_close(db);
        throw error;
    }
    sqlite3_extended_result_codes(db, 1);
    db_ = db;
}

void Database::close()
{
    if (!db_) return;
    // Every statement is finalized by its owner before this; a close that
    // finds one left is put off by the engine until it goes, rather than
    // leaving the file open for ever.
    if (sqlite3_close(db_) != SQLITE_OK) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Database::execute(const char* sql)
{
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw errorOf(db_, rc);
}

// --- Statement ------------------------------------------------------------------

Statement::Statement(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throw errorOf(db, rc);
    }
    // A text of blanks or comments prepares to no statement at all.
    if (!statement_) throw Error(SQLITE_MISUSE, QStringLiteral("the statement is empty"));
}

Statement::Statement(sqlite3* db, const char* sql) : Statement(db, QString::fromUtf8(sql)) {}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK) throw errorOf(sqlite3_db_handle(statement_), rc);
}

void Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(statement_, index + 1, value));
}

void Statement::bind(int index, const QString& value)
{
    const QByteArray text = value.toUtf8();
    check(sqlite3_bind_text(statement_, index + 1, text.constData(), int(text.size()),
                            SQLITE_TRANSIENT));
}

bool Statement::step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The statement's own error, read before a reset could clear it.
    const Error error = errorOf(sqlite3_db_handle(statement_), rc);
    sqlite3_reset(statement_);
    throw error;
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    if (!statement_) return;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool Statement::returnsRows() const { return sqlite3_column_count(statement_) > 0; }

bool Statement::readOnly() const { return sqlite3_stmt_readonly(statement_) != 0; }

int Statement::columnCount() const { return sqlite3_column_count(statement_); }

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(statement_, column));
}

int Statement::changes() const { return sqlite3_changes(sqlite3_db_handle(statement_)); }

}  // namespace quorvane::sqlite
