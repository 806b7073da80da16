// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The puzzle database: one SQLite file, Quorbase.mdb, with the table Games
// (Book, Puzzle, Board, Moves, Status), reached through a connection and
// snapshot record sets. Every change made through a record set is written
// to the table, durably, before the call returns.

#include <sys/types.h>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "store/sqlite.h"

namespace quorvane {

// The connection string the program has always used; only its Data Source,
// the file name, means anything to the SQLite engine underneath.
inline constexpr const char* kConnectionString =
    "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=Quorbase.mdb;";

// The three SQL texts of the program.
inline constexpr const char* kBookQueryHead =
    "SELECT Games.Book, Games.Puzzle, Games.Board, Games.Moves, Games.Status From Games Where "
    "Games.book = ";
inline constexpr const char* kBookQueryTail =
    " GROUP BY Games.Book, Games.Puzzle, Games.Board, Games.Moves, Games.Status ORDER BY "
    "Games.Puzzle";
inline constexpr const char* kScoreQuery = "select Book,Puzzle,Status from Games";
inline constexpr const char* kResetStatement = "update Games set status='x'";

// The status marks, compared exactly and with case.
inline constexpr const char* kMarkDone = " ";
inline constexpr const char* kMarkNew = "x";
inline constexpr const char* kMarkMissed = "X";

// The book query for a book: the number is written with a leading blank
// reserved for its sign.
QString bookQuery(int book);

// The schema of Games, written once here; the builder creates it.
inline constexpr const char* kCreateGamesTable =
    "CREATE TABLE IF NOT EXISTS Games (Book SMALLINT, Puzzle SMALLINT, Board TEXT, Moves TEXT, "
    "Status TEXT)";

// Any failure of the engine: opening, a query, an update. The message names
// the file and says what went wrong, with the engine's own text after it.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// The file is in use by another connection, in this program or another,
// in a way that rules out what was asked: opening it alone while another has
// it open, or opening it while another holds it alone.
class DatabaseInUse : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// How a connection shares its file with the others. Every connection holds
// a lock on the file for as long as it is open: shared by the program and
// the tools that read or mark it, sole by a build that replaces the
// collection in place, so a collection is never replaced under a program
// that is using it.
enum class Access { Shared, Sole };

// The program's connection string with another database file. The path is
// quoted, so any path comes back whole from dataSourceOf().
QString connectionStringFor(const QString& path);

// The Data Source of a connection string ("Quorbase.mdb" for the program's).
// A value may be quoted with " or ', a quote inside doubled; a quoted value
// may hold ';' and '='.
QString dataSourceOf(const QString& connectionString);

class Connection;

// A book and a test number.
struct TestNumber {
    int book = 0;
    int puzzle = 0;
};

// The first book and test number, in book and test order, under which Games
// holds two different puzzles (another board or another line); none when
// each names one puzzle. Rows that are copies of each other are one puzzle.
std::optional<TestNumber> sharedTestNumber(Connection& connection);

// One open connection to a puzzle database.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing puzzle database; never creates or changes a file.
    // Fails with DatabaseError when the file is missing, is not an SQLite
    // database, or has no table Games with the five columns.
    void open(const QString& connectionString);
    // Opens the file named by path, creating it and the table Games when
    // they do not exist (the builder's way in).
    void openOrCreate(const QString& path);
    // Opens the existing puzzle database at path, as open() does. With
    // Access::Sole it fails with DatabaseInUse while any other connection
    // has the file open; with Access::Shared (and through open()), while
    // one holds it alone.
    void openPath(const QString& path, Access access);
    // Closes the connection and gives up its lock on the file, here and now.
    void close();
    bool isOpen() const;

    QString fileName() const { return fileName_; }
    // A number of its own for every file this connection opens, never used
    // again in the process: whatever a user of the connection learnt about
    // the file holds as long as the number stays the same.
    quint64 opening() const { return opening_; }

    // Runs a statement that returns no rows, as one durable transaction.
    void execute(const QString& sql);

    // Runs `work` as one durable write transaction (BEGIN IMMEDIATE) that
    // takes the file's write lock before it reads anything, so that another
    // connection can make it wait but never make it fail half-way. Inside a
    // transaction already, `work` just runs as part of it. The first write
    // of a connection switches the file to write-ahead logging, so that
    // readers (quorvane-history, another window) never hold up a write.
    // While another connection writes, the waiting callback is told why,
    // again and again, until the write goes through; without one the write
    // fails with DatabaseInUse after about ten seconds. When it returns, the
    // change is on the disk: a power cut cannot take it back.
    void write(const std::function<void()>& work);
    void setWaiting(std::function<void(const QString& why)> waiting);
    // How long a write that nobody is told about waits for another
    // connection before it fails with DatabaseInUse: ten seconds unless set.
    void setUnattendedWait(int milliseconds) { unattendedWaitMs_ = milliseconds; }
    bool inTransaction() const;
    // The engine's handle of an open connection.
    sqlite3* handle() const;

    // The statement sql prepared on this connection. Each text is prepared
    // once and kept until the connection closes; a kept statement holds no
    // lock between its runs as long as every run ends with reset() (see
    // sqlite::ResetAtEnd). Throws sqlite::Error when the text cannot be
    // prepared.
    sqlite::Statement& statement(const QString& sql);

private:
    void openFile(const QString& path, bool create, Access access);
    // Takes the connection's lock on its file; false, with errno set, when
    // the file cannot be opened or the lock is held the other way.
    bool lockFile(Access access);
    void useWriteAheadLog();
    // Sets the one sync level the file's journal mode needs (see
    // database.cpp); the engine is asked only when the mode changed.
    void setSynchronous(bool writeAheadLog);
    // Runs sql on the engine, waiting while another connection holds the
    // lock it needs.
    void runWaiting(const char* sql, const QString& what);
    // The engine's busy handler: whether to wait again for a lock.
    static int busy(void* connection, int count);
    bool waitAgain(int count);
    sqlite::Database db_;
    bool locked_ = false;
    std::pair<dev_t, ino_t> lockKey_{};
    QString fileName_;
    quint64 opening_ = 0;
    std::map<QString, sqlite::Statement> statements_;
    std::function<void(const QString&)> waiting_;
    // How long a write that nobody is told about waits for another
    // connection's lock before it gives up with DatabaseInUse.
    qint64 unattendedWaitMs_ = 10000;
    bool writeAheadLog_ = false;
    // Whether the sync level set is the log's (FULL) or the rollback
    // journal's (EXTRA); none before the first.
    std::optional<bool> syncedForLog_;
    // How the busy handler waits: not at all (a try), in a write's turn,
    // or as any statement does.
    enum class Wait { None, Write, Statement };
    Wait wait_ = Wait::Statement;
    QElapsedTimer waitingSince_;
    QElapsedTimer stepSince_;
};

// A client-side snapshot of the rows of a query. Changes to the current row,
// and new rows, are written at once to the base table Games by (Book, Puzzle);
// the snapshot keeps its rows until it is requeried.
class RecordSet {
public:
    // Opens on an SQL text. A statement that returns no rows is run and
    // leaves the record set closed. Opening leaves it on its first row.
    void open(const QString& sql, Connection& connection);
    void close();
    bool isOpen() const { return open_; }
    void requery();

    void moveFirst();
    void moveNext();
    // Past the last row (also true for an empty record set).
    bool eof() const;
    int rowCount() const
    {
        return columns_.isEmpty() ? 0 : static_cast<int>(cells_.size() / columns_.size());
    }
    int position() const { return current_; }

    // A field of the current row by column name, regardless of case; a NULL
    // reads as an empty text.
    QString field(const QString& name) const;
    // The field read as a number, exactly as field(name).toInt(ok) reads it,
    // without making the text of a stored integer first.
    int number(const QString& name, bool* ok = nullptr) const;
    void setField(const QString& name, const QVariant& value);
    // Starts a new row; its fields are set, then update() inserts it.
    void addNew();
    // Writes the current row (or inserts the new one) and returns when it is
    // durable. The current row stays where it is.
    void update();

private:
    int columnOf(const QString& name) const;
    const QVariant& cell(const QString& name) const;
    qsizetype cellOf(int column) const { return qsizetype(current_) * columns_.size() + column; }

    Connection* connection_ = nullptr;
    QString sql_;
    bool open_ = false;
    QStringList columns_;
    // The rows one after another, a cell for each column.
    QVector<QVariant> cells_;
    int current_ = 0;
    // Pending changes of the current row, or the fields of a new row.
    QVector<QVariant> edit_;
    QVector<bool> changed_;
    bool adding_ = false;
};

}  // namespace quorvane
