// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fixture databases: a temporary folder made the working directory, with a
// Quorbase.mdb holding exactly the rows a test asks for.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>
#include <ctime>
#include <stdexcept>

#include "position/formats.h"

struct sqlite3;

namespace quorvane::test {

struct FixtureRow {
    int book;
    int puzzle;
    QString board;
    QString moves;
    QString status;
};

// A scratch working directory for one test; the previous one is restored
// when it goes away.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// The local time zone is `zone` (an IANA name) for as long as it lives; the
// one before comes back at its end.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : old_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (old_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", old_);
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray old_;
};

// A plain SQLite connection of a test's own to a database file, beside the
// store's connections and bypassing them: to lay out a fixture, to hold a
// lock the store must wait for, or to look at what the store wrote.
class SqlFile {
public:
    // Opens path, creating the file when it is missing; throws when it
    // cannot. A statement waits up to busyTimeoutMs for another
    // connection's lock before it fails.
    explicit SqlFile(const QString& path, int busyTimeoutMs = 5000);
    ~SqlFile();
    SqlFile(const SqlFile&) = delete;
    SqlFile& operator=(const SqlFile&) = delete;

    // Runs each statement of sql in turn, the values bound to the ?s of
    // each in order (an invalid or null QVariant binds NULL). False, with
    // error() set, at the first that fails.
    bool exec(const QString& sql, const QVariantList& values = {});
    // The rows of one statement, each as its column values: an integer as
    // qlonglong, a real as double, a text as QString, a NULL as an invalid
    // QVariant. On an error, the rows read before it, with error() set and a
    // warning that names the statement.
    QVector<QVariantList> rows(const QString& sql, const QVariantList& values = {});
    // Each row of rows() as its values' texts joined by separator.
    QStringList lines(const QString& sql, QChar separator = u'|');
    // The first value of the first row; invalid when there is no row.
    QVariant value(const QString& sql, const QVariantList& values = {});
    // The names of the file's tables.
    QStringList tables();
    // The engine's text for the last statement that failed.
    QString error() const { return error_; }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    QString error_;
};

// The descriptors of this process open on the database file at path or on
// its journal, log or shared-memory file, as the files they name: what a
// closed connection must not leave behind.
QStringList openDescriptors(const QString& path);

// Writes Quorbase.mdb at path with table Games holding rows.
void writeDatabase(const QString& path, const QVector<FixtureRow>& rows);

// The board text of the usual starting position.
QString startingBoardText();

// The 64-character board text of a position, bottom row first.
QString boardText(const Position& grid);

// Rows for books 1..books, ten tests each, every mark `status`; each test
// uses the starting position and the given moves text.
QVector<FixtureRow> fullBooks(int books, const QString& status,
                              const QString& moves = QStringLiteral("1213 8685 0"));

// Reads the Status of (book, puzzle) through a connection of its own.
QString storedStatus(const QString& path, int book, int puzzle);

}  // namespace quorvane::test
