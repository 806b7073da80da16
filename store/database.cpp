// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

namespace quorvane {

namespace {

// The five columns every puzzle database must have.
const char* const kGamesColumns[] = {"Book", "Puzzle", "Board", "Moves", "Status"};

// How long a statement waits for another connection's lock before it gives
// up. Readers never hold up a writer once the file keeps a write-ahead log;
// this covers another writer's transaction.
constexpr qint64 kBusyTimeoutMs = 2000;
// While a write waits and someone is told about it, the engine waits in
// short steps, so the window between them stays drawn.
constexpr qint64 kWaitStepMs = 100;

// "Quorbase.mdb" with the folder it was looked for in, for messages.
QString shortName(const QString& path) { return QFileInfo(path).fileName(); }
QString folderOf(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

[[noreturn]] void fail(const QString& message) { throw DatabaseError(message.toStdString()); }

// The lock descriptors of this process, one per file. Closing any descriptor
// of a file drops every POSIX lock the process holds on it, SQLite's
// included (a reader's hold on the write-ahead log among them), so a file
// keeps its one descriptor until the last connection to it has closed.
struct HeldLock {
    int descriptor = -1;
    int users = 0;
    bool sole = false;
};
std::mutex heldLocksMutex;
// Never destroyed: a connection owned by an object of static storage
// closes at exit, after the statics of this file would have gone.
std::map<std::pair<dev_t, ino_t>, HeldLock>& heldLocks()
{
    static auto* locks = new std::map<std::pair<dev_t, ino_t>, HeldLock>;
    return *locks;
}

using LockKey = std::pair<dev_t, ino_t>;

// Gives back one connection's hold on its file's lock descriptor; the last
// one closes it.
void releaseLock(const LockKey& key)
{
    const std::lock_guard<std::mutex> guard(heldLocksMutex);
    auto& locks = heldLocks();
    const auto held = locks.find(key);
    if (held == locks.end()) return;
    if (--held->second.users > 0) return;
    ::close(held->second.descriptor);
    locks.erase(held);
}

bool isBusy(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The prefix of every message about the file: its name.
[[noreturn]] void failWith(const QString& what, const sqlite::Error& error)
{
    fail(what + error.text());
}

// The column name without a table prefix ("Games.Book" -> "Book").
QString bareName(const QString& name)
{
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.mid(dot + 1);
}

}  // namespace

QString bookQuery(int book)
{
    const QString number = book < 0 ? QString::number(book) : u' ' + QString::number(book);
    return QString::fromLatin1(kBookQueryHead) + number + QString::fromLatin1(kBookQueryTail);
}

QString connectionStringFor(const QString& path)
{
    QString quoted = path;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";").arg(quoted);
}

QString dataSourceOf(const QString& connectionString)
{
    // Settings "name=value" one after the other, each ended by ';'. A value
    // that starts with a quote runs to the matching quote, a doubled quote
    // standing for one; the ';' after it ends the setting.
    const QString& text = connectionString;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        const qsizetype equals = text.indexOf(u'=', at);
        const qsizetype semicolon = text.indexOf(u';', at);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // A setting without a value.
            if (semicolon < 0) break;
            at = semicolon + 1;
            continue;
        }
        const QString name = text.mid(at, equals - at).trimmed();
        qsizetype from = equals + 1;
        while (from < size && text[from].isSpace()) ++from;
        QString value;
        qsizetype end = from;
        if (from < size && (text[from] == u'"' || text[from] == u'\'')) {
            const QChar quote = text[from];
            end = from + 1;
            for (;;) {
                if (end >= size) break;
                if (text[end] == quote) {
                    if (end + 1 < size && text[end + 1] == quote) {
                        value += quote;
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                value += text[end++];
            }
            const qsizetype next = text.indexOf(u';', end);
            end = next < 0 ? size : next;
        } else {
            end = semicolon < 0 ? size : semicolon;
            value = text.mid(from, end - from).trimmed();
        }
        if (name.compare(u"Data Source", Qt::CaseInsensitive) == 0) return value;
        at = end + 1;
    }
    return {};
}

// --- Connection ---------------------------------------------------------------

Connection::~Connection() { close(); }

void Connection::open(const QString& connectionString)
{
    const QString source = dataSourceOf(connectionString);
    if (source.isEmpty())
        fail(QStringLiteral("The connection string names no database file (no Data Source)."));
    openFile(source, false, Access::Shared);
}

void Connection::openOrCreate(const QString& path)
{
    openFile(path, true, Access::Shared);
}

void Connection::openPath(const QString& path, Access access)
{
    openFile(path, false, access);
}

bool Connection::lockFile(Access access)
{
    const std::lock_guard<std::mutex> guard(heldLocksMutex);
    struct stat info {};
    if (::stat(QFile::encodeName(fileName_).constData(), &info) != 0) return false;
    const std::pair<dev_t, ino_t> key{info.st_dev, info.st_ino};
    auto& locks = heldLocks();
    const auto held = locks.find(key);
    if (held != locks.end()) {
        // Open in this process already: shared with a shared connection only.
        if (access == Access::Sole || held->second.sole) {
            errno = EWOULDBLOCK;
            return false;
        }
        ++held->second.users;
        lockKey_ = key;
        locked_ = true;
        return true;
    }
    const int descriptor = ::open(QFile::encodeName(fileName_).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const int how = access == Access::Sole ? LOCK_EX : LOCK_SH;
    for (;;) {
        if (::flock(descriptor, how | LOCK_NB) == 0) break;
        if (errno != EINTR) {
            const int why = errno;
            ::close(descriptor);
            errno = why;
            return false;
        }
    }
    locks[key] = HeldLock{descriptor, 1, access == Access::Sole};
    lockKey_ = key;
    locked_ = true;
    return true;
}

void Connection::openFile(const QString& path, bool create, Access access)
{
    close();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString name = shortName(absolute);
    const QFileInfo info(absolute);

    if (!create && !info.exists())
        fail(QStringLiteral("%1 was not found in %2.").arg(name, folderOf(absolute)));
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("%1 in %2 is not a file.").arg(name, folderOf(absolute)));

    // Without SQLITE_OPEN_CREATE the engine never makes the file: a missing
    // database does not silently come back as a new empty one.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    try {
        db_.open(absolute, flags);
    } catch (const sqlite::Error& error) {
        fail(QStringLiteral("%1 in %2 could not be opened: %3")
                 .arg(name, folderOf(absolute), error.text()));
    }
    fileName_ = absolute;
    static std::atomic<quint64> openings{0};
    opening_ = ++openings;
    sqlite3_busy_handler(db_.handle(), &Connection::busy, this);
    // The lock is taken before the first read, so a journal that a stopped
    // writer left is rolled back by a connection that holds it.
    if (!lockFile(access)) {
        const int why = errno;
        close();
        if (why == EWOULDBLOCK) {
            if (access == Access::Sole)
                throw DatabaseInUse(QStringLiteral("%1 in %2 is open in another program; close it "
                                                   "and try again. Nothing was changed.")
                                        .arg(name, folderOf(absolute))
                                        .toStdString());
            throw DatabaseInUse(QStringLiteral("%1 in %2 is being replaced by quorvane-build; "
                                               "try again when it is done.")
                                    .arg(name, folderOf(absolute))
                                    .toStdString());
        }
        fail(QStringLiteral("%1 in %2 could not be opened: %3")
                 .arg(name, folderOf(absolute), QString::fromLocal8Bit(std::strerror(why))));
    }

    try {
        if (create) execute(QString::fromLatin1(kCreateGamesTable));

        // An SQLite file that is not a database, or an empty file, opens
        // without complaint; only reading it shows what it is.
        const QString notOurs = QStringLiteral("%1 is not a Quorvane puzzle database: ").arg(name);
        if (!create && info.size() == 0) fail(notOurs + QStringLiteral("the file is empty."));
        QStringList columns;
        try {
            sqlite::Statement probe(db_.handle(), "PRAGMA table_info(Games)");
            while (probe.step()) columns << probe.text(1);
        } catch (const sqlite::Error& error) {
            if (error.primary() == SQLITE_NOTADB || error.primary() == SQLITE_CORRUPT)
                fail(notOurs + error.text());
            failWith(QStringLiteral("%1 could not be read: ").arg(name), error);
        }
        if (columns.isEmpty()) fail(notOurs + QStringLiteral("it has no table Games."));
        for (const char* column : kGamesColumns) {
            if (!columns.contains(QLatin1String(column), Qt::CaseInsensitive))
                fail(
                    notOurs +
                    QStringLiteral("its table Games has no column %1.").arg(QLatin1String(column)));
        }

        // The file has been read, so the engine knows the journal it keeps.
        bool logged = false;
        try {
            sqlite::Statement mode(db_.handle(), "PRAGMA journal_mode");
            logged = mode.step() && mode.text(0).compare(u"wal", Qt::CaseInsensitive) == 0;
        } catch (const sqlite::Error& error) {
            failWith(QStringLiteral("%1 could not be set up: ").arg(name), error);
        }
        writeAheadLog_ = logged;
        setSynchronous(logged);
    } catch (...) {
        close();
        throw;
    }
}

void Connection::setSynchronous(bool writeAheadLog)
{
    // Every change is on the disk when its commit returns. With the log,
    // FULL syncs the log at each commit. With the rollback journal, a
    // commit is the removal of the journal: EXTRA syncs the folder after
    // it, so that a power cut cannot bring the journal back and have it
    // roll the change back. Set once for each journal mode, never per write.
    if (syncedForLog_ == writeAheadLog) return;
    try {
        db_.execute(writeAheadLog ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = EXTRA");
    } catch (const sqlite::Error& error) {
        failWith(QStringLiteral("%1 could not be set up: ").arg(shortName(fileName_)), error);
    }
    syncedForLog_ = writeAheadLog;
}

void Connection::close()
{
    // The kept statements first: the engine closes no file that still has one.
    statements_.clear();
    db_.close();
    if (locked_) releaseLock(lockKey_);
    locked_ = false;
    fileName_.clear();
    writeAheadLog_ = false;
    syncedForLog_.reset();
    wait_ = Wait::Statement;
}

sqlite3* Connection::handle() const
{
    return db_.handle();
}

void Connection::setWaiting(std::function<void(const QString&)> waiting)
{
    waiting_ = std::move(waiting);
}

int Connection::busy(void* connection, int count)
{
    return static_cast<Connection*>(connection)->waitAgain(count) ? 1 : 0;
}

bool Connection::waitAgain(int count)
{
    // Another connection holds the lock a statement needs. The engine asks
    // here each time before it tries again; a statement is given up by
    // answering no, and fails as busy.
    if (count == 0) stepSince_.start();
    qint64 limit = kBusyTimeoutMs;
    qint64 waited = stepSince_.elapsed();
    switch (wait_) {
    case Wait::None:
        return false;
    case Wait::Write:
        // A write waits its turn: told about in steps, between which the
        // window is drawn (runWaiting() tells it, outside the engine), or
        // for a while unattended.
        if (waiting_) {
            limit = kWaitStepMs;
        } else {
            limit = unattendedWaitMs_;
            waited = waitingSince_.elapsed();
        }
        break;
    case Wait::Statement:
        break;
    }
    if (waited >= limit) return false;
    // Short sleeps first, as a lock held for a moment is the usual case.
    static constexpr int kSleepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kSleeps = int(sizeof kSleepsMs / sizeof kSleepsMs[0]);
    const int sleep = kSleepsMs[count < kSleeps ? count : kSleeps - 1];
    sqlite3_sleep(int(std::min<qint64>(sleep, limit - waited)));
    return true;
}

void Connection::runWaiting(const char* sql, const QString& what)
{
    sqlite3* const db = handle();
    wait_ = Wait::Write;
    waitingSince_.start();
    struct Restore {
        Wait& wait;
        ~Restore() { wait = Wait::Statement; }
    } restore{wait_};
    for (;;) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return;
        const QString engine = QString::fromUtf8(sqlite3_errmsg(db));
        if (!isBusy(rc)) fail(QStringLiteral("%1: %2: %3").arg(shortName(fileName_), what, engine));
        const QString why = QStringLiteral("%1 is in use by another program (%2).")
                                .arg(shortName(fileName_), engine);
        if (waiting_) {
            waiting_(why);
        } else if (waitingSince_.elapsed() >= unattendedWaitMs_) {
            throw DatabaseInUse(
                QStringLiteral("%1: %2: %3").arg(shortName(fileName_), what, why).toStdString());
        } else {
            // Busy without the engine waiting (a lock it cannot wait for
            // without a deadlock): the other side gets a moment.
            sqlite3_sleep(int(kWaitStepMs / 10));
        }
    }
}

void Connection::useWriteAheadLog()
{
    if (writeAheadLog_) return;
    // Readers then never hold up a writer, nor a writer a reader. The
    // change needs the file for a moment alone; while another connection
    // reads it, this write goes through the rollback journal and the next
    // one tries again. A file that was never written keeps its journal:
    // a start-up writes nothing.
    wait_ = Wait::None;
    bool logged = false;
    try {
        sqlite::Statement mode(handle(), "PRAGMA journal_mode = WAL");
        logged = mode.step() && mode.text(0).compare(u"wal", Qt::CaseInsensitive) == 0;
    } catch (const sqlite::Error&) {
        // Busy, or a file system that keeps no log: the journal stays.
    }
    wait_ = Wait::Statement;
    writeAheadLog_ = logged;
    setSynchronous(logged);
}

bool Connection::inTransaction() const
{
    sqlite3* const db = isOpen() ? handle() : nullptr;
    return db && !sqlite3_get_autocommit(db);
}

void Connection::write(const std::function<void()>& work)
{
    if (!isOpen()) fail(QStringLiteral("The puzzle database is not open."));
    sqlite3* const db = handle();
    // Part of a larger transaction: that one takes the lock and commits.
    if (!sqlite3_get_autocommit(db)) {
        work();
        return;
    }
    useWriteAheadLog();
    // The write lock first, before anything is read: a transaction that
    // reads first could only fail, not wait, when another writer is busy.
    runWaiting("BEGIN IMMEDIATE", QStringLiteral("the change could not be started"));
    try {
        work();
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    try {
        runWaiting("COMMIT", QStringLiteral("the change could not be written"));
    } catch (...) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

sqlite::Statement& Connection::statement(const QString& sql)
{
    const auto kept = statements_.find(sql);
    if (kept != statements_.end()) return kept->second;
    return statements_.emplace(sql, sqlite::Statement(handle(), sql)).first->second;
}

bool Connection::isOpen() const { return db_.isOpen(); }

void Connection::execute(const QString& sql)
{
    if (!isOpen()) fail(QStringLiteral("The puzzle database is not open."));
    const QByteArray text = sql.toUtf8();
    try {
        db_.execute(text.constData());
    } catch (const sqlite::Error& error) {
        failWith(QStringLiteral("%1: the statement failed: ").arg(shortName(fileName_)), error);
    }
}

std::optional<TestNumber> sharedTestNumber(Connection& connection)
{
    if (!connection.isOpen()) fail(QStringLiteral("The puzzle database is not open."));
    try {
        // Most files hold one row a number. Grouping the numbers alone is cheap;
        // comparing the boards and lines makes SQLite carry every text through
        // its sort, so that waits for a number that has more than one row.
        sqlite::Statement copies(connection.handle(),
                                 "SELECT 1 FROM Games GROUP BY Book, Puzzle "
                                 "HAVING COUNT(*) > 1 LIMIT 1");
        if (!copies.step()) return std::nullopt;
        sqlite::Statement query(connection.handle(),
                                "SELECT Book, Puzzle FROM Games GROUP BY Book, Puzzle "
                                "HAVING MIN(Board) <> MAX(Board) OR MIN(Moves) <> MAX(Moves) "
                                "ORDER BY Book, Puzzle LIMIT 1");
        if (!query.step()) return std::nullopt;
        return TestNumber{query.value(0).toInt(), query.value(1).toInt()};
    } catch (const sqlite::Error& error) {
        failWith(QStringLiteral("%1: the query failed: ").arg(shortName(connection.fileName())),
                 error);
    }
}

// --- RecordSet ----------------------------------------------------------------

void RecordSet::open(const QString& sql, Connection& connection)
{
    close();
    if (!connection.isOpen()) fail(QStringLiteral("The puzzle database is not open."));

    const QString failed =
        QStringLiteral("%1: the query failed: ").arg(shortName(connection.fileName()));
    QStringList columns;
    QVector<QVariant> cells;
    bool returnsRows = false;
    try {
        // A book's query and the marks' query are run at every test; the
        // connection keeps them prepared.
        sqlite::Statement& query = connection.statement(sql);
        const sqlite::ResetAtEnd reset(query);
        returnsRows = query.returnsRows();
        const int count = query.columnCount();
        const auto run = [&] {
            while (query.step()) {
                for (int i = 0; i < count; ++i) cells.append(query.value(i));
            }
        };
        // A statement that changes the table (the reset) is a write, and
        // waits its turn as every write does.
        if (returnsRows || sql.trimmed().startsWith(u"select", Qt::CaseInsensitive))
            run();
        else
            connection.write([&] {
                try {
                    run();
                } catch (const sqlite::Error& error) {
                    failWith(failed, error);
                }
            });
        for (int i = 0; i < count && returnsRows; ++i) columns << bareName(query.columnName(i));
    } catch (const sqlite::Error& error) {
        failWith(failed, error);
    }

    connection_ = &connection;
    sql_ = sql;
    // A statement without rows (the reset) has done its work: nothing to hold.
    if (!returnsRows) return;
    columns_ = columns;
    cells_ = cells;
    current_ = 0;
    open_ = true;
    edit_ = QVector<QVariant>(columns_.size());
    changed_ = QVector<bool>(columns_.size(), false);
}

void RecordSet::close()
{
    open_ = false;
    columns_.clear();
    cells_.clear();
    current_ = 0;
    edit_.clear();
    changed_.clear();
    adding_ = false;
}

void RecordSet::requery()
{
    if (!open_ || connection_ == nullptr) fail(QStringLiteral("The record set is not open."));
    Connection& connection = *connection_;
    const QString sql = sql_;
    open(sql, connection);
}

void RecordSet::moveFirst()
{
    if (!open_) fail(QStringLiteral("The record set is not open."));
    current_ = 0;
}

void RecordSet::moveNext()
{
    if (!open_) fail(QStringLiteral("The record set is not open."));
    if (eof()) fail(QStringLiteral("There is no row after the last one."));
    ++current_;
}

bool RecordSet::eof() const { return !open_ || current_ >= rowCount(); }

int RecordSet::columnOf(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    fail(QStringLiteral("The record set has no field %1.").arg(name));
}

const QVariant& RecordSet::cell(const QString& name) const
{
    static const QVariant unset;
    if (!open_) fail(QStringLiteral("The record set is not open."));
    const int column = columnOf(name);
    if (changed_.value(column)) return edit_[column];
    if (adding_) return unset;
    if (eof()) fail(QStringLiteral("There is no current row to read %1 from.").arg(name));
    return cells_[cellOf(column)];
}

QString RecordSet::field(const QString& name) const { return cell(name).toString(); }

int RecordSet::number(const QString& name, bool* ok) const
{
    const QVariant& value = cell(name);
    if (value.typeId() != QMetaType::LongLong) return value.toString().toInt(ok);
    const qlonglong stored = value.toLongLong();
    const bool fits = stored >= std::numeric_limits<int>::min() &&
                      stored <= std::numeric_limits<int>::max();
    if (ok != nullptr) *ok = fits;
    return fits ? static_cast<int>(stored) : 0;
}

void RecordSet::setField(const QString& name, const QVariant& value)
{
    if (!open_) fail(QStringLiteral("The record set is not open."));
    const int column = columnOf(name);
    if (!adding_ && eof()) fail(QStringLiteral("There is no current row to change."));
    edit_[column] = value;
    changed_[column] = true;
}

void RecordSet::addNew()
{
    if (!open_) fail(QStringLiteral("The record set is not open."));
    edit_ = QVector<QVariant>(columns_.size());
    changed_ = QVector<bool>(columns_.size(), false);
    adding_ = true;
}

void RecordSet::update()
{
    if (!open_) fail(QStringLiteral("The record set is not open."));
    if (connection_ == nullptr || !connection_->isOpen())
        fail(QStringLiteral("The puzzle database is not open."));

    const QString file = shortName(connection_->fileName());
    QStringList names;
    QVector<QVariant> values;
    for (int i = 0; i < columns_.size(); ++i) {
        if (!changed_[i]) continue;
        QString quoted = columns_[i];
        quoted.replace(u'"', QStringLiteral("\"\""));
        names << u'"' + quoted + u'"';
        values << edit_[i];
    }
    // The pending change is used up whether or not the engine takes it.
    const QVector<QVariant> edit = edit_;
    const QVector<bool> changed = changed_;
    const bool adding = adding_;
    edit_ = QVector<QVariant>(columns_.size());
    changed_ = QVector<bool>(columns_.size(), false);
    adding_ = false;
    if (names.isEmpty() && !adding) return;

    QString sql;
    if (adding) {
        QStringList marks;
        for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO Games DEFAULT VALUES")
                              : QStringLiteral("INSERT INTO Games (%1) VALUES (%2)")
                                    .arg(names.join(QStringLiteral(", ")),
                                         marks.join(QStringLiteral(", ")));
    } else {
        if (eof()) fail(QStringLiteral("There is no current row to change."));
        // The rows of the snapshot are the rows of Games named by (Book, Puzzle).
        const int book = columnOf(QStringLiteral("Book"));
        const int puzzle = columnOf(QStringLiteral("Puzzle"));
        QStringList assignments;
        for (const QString& name : names) assignments << name + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE Games SET %1 WHERE Book = ? AND Puzzle = ?")
                  .arg(assignments.join(QStringLiteral(", ")));
        values << cells_[cellOf(book)] << cells_[cellOf(puzzle)];
    }
    // The same change is written again and again (a miss on every test), so
    // its statement is kept by the connection; each run ends reset.
    const QString failed = QStringLiteral("%1: the change could not be written: ").arg(file);
    int changes = 0;
    try {
        sqlite::Statement& statement = connection_->statement(sql);
        const sqlite::ResetAtEnd reset(statement);
        for (int i = 0; i < values.size(); ++i) statement.bind(i, values[i]);
        connection_->write([&] {
            try {
                statement.run();
            } catch (const sqlite::Error& error) {
                failWith(failed, error);
            }
            changes = statement.changes();
        });
    } catch (const sqlite::Error& error) {
        failWith(failed, error);
    }

    if (adding) {
        // Like the engine's own record sets, the new row joins the snapshot
        // and becomes the current row.
        for (int i = 0; i < columns_.size(); ++i) cells_.append(changed[i] ? edit[i] : QVariant());
        current_ = rowCount() - 1;
        return;
    }
    if (changes < 1)
        fail(QStringLiteral("%1: the change could not be written: book %2, puzzle %3 is no "
                            "longer in the table Games.")
                 .arg(file, values[values.size() - 2].toString(), values.back().toString()));
    for (int i = 0; i < columns_.size(); ++i) {
        if (changed[i]) cells_[cellOf(i)] = edit[i];
    }
}

}  // namespace quorvane
