// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

namespace quorvane {

namespace {

// The five columns every puzzle database must have.
const char* const kGamesColumns[] = {"Book", "Puzzle", "Board", "Moves", "Status"};

// How long a statement waits for another connection's lock before the
// engine gives up on it. Readers never hold up a writer once the file keeps
// a write-ahead log; this covers another writer's transaction.
constexpr int kBusyTimeoutMs = 2000;
// While a write waits and someone is told about it, the engine waits in
// short steps, so the window between them stays drawn.
constexpr int kWaitStepMs = 100;

// SQLite's primary result codes that mean "this file is not a database".
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

QString uniqueConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("quorvane-store-%1").arg(++counter);
}

// The engine's own words for an error, without Qt's wrapping.
QString engineText(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

int primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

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

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QSqlDriver* const driver = db.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The writes a connection about to close left unsynced, on the disk.
void syncLeftWrites(sqlite3* db)
{
    if (!db) return;
    // A checkpoint syncs the log before it copies the log's pages into the
    // database, and the database after it has copied them all (SQLite's
    // guarantee for synchronous NORMAL in write-ahead mode). Once every page
    // is copied, the close's own checkpoint has nothing left to do, and
    // syncs nothing again. A passive checkpoint never waits for anyone.
    int logged = -1;
    int copied = -1;
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) ==
            SQLITE_OK &&
        copied == logged)
        return;
    // Another connection reads an older state of the file, or checkpoints
    // it itself: the pages stay in the log, and the log is synced here.
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log &&
        log->pMethods)
        log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
}

// Whether the connection's write-ahead log is open and holds nothing yet.
bool logIsEmpty(sqlite3* db)
{
    sqlite3_file* log = nullptr;
    sqlite3_int64 size = -1;
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK &&
           log && log->pMethods && log->pMethods->xFileSize(log, &size) == SQLITE_OK && size == 0;
}

// The engine's side of a close, run by the thread its driver belongs to:
// the writes left synced, the connection closed and dropped, and the lock
// given back after SQLite's own descriptors are closed (see heldLocks).
void closeConnection(const QString& name, bool syncLeft, std::optional<LockKey> lock)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (syncLeft) syncLeftWrites(handleOf(db));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (lock) releaseLock(*lock);
}

// The thread that closes connections closed aside, one after the other,
// and the files they hold until then. It runs for as long as the program
// does, idle between closes; like the locks, it is never destroyed.
class AsideCloser {
public:
    struct Close {
        QString name;
        bool syncLeft = false;
        LockKey lock;
    };

    // The connection's driver must have no statement left and no other
    // handle on it: from here on it belongs to the closing thread.
    void add(Close close, QSqlDriver* driver)
    {
        std::unique_lock<std::mutex> guard(mutex_);
        if (!thread_) {
            thread_ = QThread::create([this] { run(); });
            thread_->setObjectName(QStringLiteral("quorvane-close"));
            thread_->start();
        }
        driver->moveToThread(thread_);
        open_.insert(close.lock);
        closes_.push_back(std::move(close));
        changed_.notify_all();
    }

    // Returns when no connection to the file is waiting to be closed.
    void waitFor(const LockKey& file)
    {
        std::unique_lock<std::mutex> guard(mutex_);
        changed_.wait(guard, [&] { return open_.count(file) == 0; });
    }

    void waitForAll()
    {
        std::unique_lock<std::mutex> guard(mutex_);
        changed_.wait(guard, [&] { return open_.empty(); });
    }

private:
    [[noreturn]] void run()
    {
        std::unique_lock<std::mutex> guard(mutex_);
        for (;;) {
            changed_.wait(guard, [&] { return !closes_.empty(); });
            const Close close = std::move(closes_.front());
            closes_.pop_front();
            guard.unlock();
            closeConnection(close.name, close.syncLeft, close.lock);
            guard.lock();
            open_.erase(open_.find(close.lock));
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Close> closes_;
    // The files of the connections not yet closed, the one closing included.
    std::multiset<LockKey> open_;
    QThread* thread_ = nullptr;
};

AsideCloser& asideCloser()
{
    static auto* closer = new AsideCloser;
    return *closer;
}

bool isBusy(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A QSqlQuery that is always finished, so no statement keeps a lock on the
// file once the call that ran it has returned.
struct FinishedQuery {
    explicit FinishedQuery(const QSqlDatabase& db) : query(db) { query.setForwardOnly(true); }
    ~FinishedQuery() { query.finish(); }
    QSqlQuery query;
};

// Finishes a kept statement when the call that runs it returns.
struct Finish {
    QSqlQuery& query;
    ~Finish() { query.finish(); }
};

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
    return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";").arg(path);
}

QString dataSourceOf(const QString& connectionString)
{
    const QStringList settings = connectionString.split(u';', Qt::SkipEmptyParts);
    for (const QString& setting : settings) {
        const int equals = setting.indexOf(u'=');
        if (equals < 0) continue;
        if (setting.left(equals).trimmed().compare(u"Data Source", Qt::CaseInsensitive) != 0)
            continue;
        QString value = setting.mid(equals + 1).trimmed();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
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
    // A connection to this file closed aside finishes first: the file is
    // opened again only once it is closed and its writes are on the disk.
    struct stat file {};
    if (::stat(QFile::encodeName(absolute).constData(), &file) == 0)
        asideCloser().waitFor({file.st_dev, file.st_ino});

    if (!create && !info.exists())
        fail(QStringLiteral("%1 was not found in %2.").arg(name, folderOf(absolute)));
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("%1 in %2 is not a file.").arg(name, folderOf(absolute)));

    // The URI form lets mode=rw forbid SQLite to create the file; without it
    // a missing database would silently come back as a new empty one.
    const QByteArray encoded = QUrl::toPercentEncoding(absolute, "/");
    const QString uri = QStringLiteral("file://") + QString::fromLatin1(encoded) +
                        (create ? QStringLiteral("?mode=rwc") : QStringLiteral("?mode=rw"));

    name_ = uniqueConnectionName();
    fileName_ = absolute;
    bool opened = false;
    QString openError;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(uri);
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        opened = db.open();
        if (!opened) openError = engineText(db.lastError());
    }
    if (!opened) {
        close();
        fail(QStringLiteral("%1 in %2 could not be opened: %3")
                 .arg(name, folderOf(absolute), openError));
    }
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
        {
            FinishedQuery probe(database());
            if (!probe.query.exec(QStringLiteral("PRAGMA table_info(Games)"))) {
                const QSqlError error = probe.query.lastError();
                const int code = primaryCode(error);
                if (code == kSqliteNotADatabase || code == kSqliteCorrupt)
                    fail(notOurs + engineText(error));
                fail(QStringLiteral("%1 could not be read: %2").arg(name, engineText(error)));
            }
            while (probe.query.next()) columns << probe.query.value(1).toString();
        }
        if (columns.isEmpty()) fail(notOurs + QStringLiteral("it has no table Games."));
        for (const char* column : kGamesColumns) {
            if (!columns.contains(QLatin1String(column), Qt::CaseInsensitive))
                fail(
                    notOurs +
                    QStringLiteral("its table Games has no column %1.").arg(QLatin1String(column)));
        }

        // Every change is on the disk when its statement returns.
        FinishedQuery pragma(database());
        if (!pragma.query.exec(QStringLiteral("PRAGMA synchronous = FULL")))
            fail(QStringLiteral("%1 could not be set up: %2")
                     .arg(name, engineText(pragma.query.lastError())));
    } catch (...) {
        close();
        throw;
    }
}

void Connection::close()
{
    if (name_.isEmpty()) return;
    statements_.clear();
    closeConnection(name_, writesLeftUnsynced_,
                    locked_ ? std::optional<LockKey>(lockKey_) : std::nullopt);
    forget();
}

void Connection::closeAside()
{
    if (name_.isEmpty()) return;
    // The kept statements go here, on the thread that ran them.
    statements_.clear();
    QSqlDriver* driver = nullptr;
    {
        const QSqlDatabase db = QSqlDatabase::database(name_, false);
        driver = db.driver();
    }
    // Without a lock to wait on (a connection that never opened fully), or
    // with a driver that is not its own object, the close is made here.
    if (!locked_ || !driver || driver->parent()) {
        close();
        return;
    }
    asideCloser().add({name_, writesLeftUnsynced_, lockKey_}, driver);
    forget();
}

void Connection::waitForClosesAside()
{
    asideCloser().waitForAll();
}

void Connection::forget()
{
    name_.clear();
    fileName_.clear();
    locked_ = false;
    writeAheadLog_ = false;
    syncAtClose_ = false;
    writesLeftUnsynced_ = false;
}

void Connection::syncAtClose()
{
    syncAtClose_ = isOpen();
}

sqlite3* Connection::handle() const
{
    return handleOf(database());
}

void Connection::setWaiting(std::function<void(const QString&)> waiting)
{
    waiting_ = std::move(waiting);
}

void Connection::runWaiting(const char* sql, const QString& what)
{
    sqlite3* const db = handle();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return;
        const QString engine = QString::fromUtf8(sqlite3_errmsg(db));
        if (!isBusy(rc)) fail(QStringLiteral("%1: %2: %3").arg(shortName(fileName_), what, engine));
        const QString why = QStringLiteral("%1 is in use by another program (%2).")
                                .arg(shortName(fileName_), engine);
        if (waiting_) {
            waiting_(why);
        } else if (waited.elapsed() > unattendedWaitMs_) {
            throw DatabaseInUse(
                QStringLiteral("%1: %2: %3").arg(shortName(fileName_), what, why).toStdString());
        }
    }
}

void Connection::useWriteAheadLog()
{
    if (writeAheadLog_) return;
    sqlite3* const db = handle();
    // Readers then never hold up a writer, nor a writer a reader. The
    // change needs the file for a moment alone; while another connection
    // reads it, this write goes through the rollback journal and the next
    // one tries again. A file that was never written keeps its journal:
    // a start-up writes nothing.
    sqlite3_busy_timeout(db, 0);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const char* mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        writeAheadLog_ = mode && qstricmp(mode, "wal") == 0;
    }
    sqlite3_finalize(statement);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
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
    if (!db)
        fail(QStringLiteral("%1: the database engine is not SQLite.").arg(shortName(fileName_)));
    // Part of a larger transaction: that one takes the lock and commits.
    if (!sqlite3_get_autocommit(db)) {
        work();
        return;
    }
    useWriteAheadLog();
    // A write before a close, in write-ahead mode, is not synced at its
    // commit: the checkpoint of close() syncs the log and then the database,
    // so one pass over the disk makes both durable where the commit's own
    // sync would come on top. The log keeps the file consistent at every
    // step (no power cut leaves half a transaction), and a kill of the
    // program loses nothing the engine has handed to the system. With the
    // rollback journal, a commit left unsynced may leave a damaged file
    // after a power cut, so a file that kept it stays synced at every commit.
    if (syncAtClose_ && writeAheadLog_ && !writesLeftUnsynced_)
        writesLeftUnsynced_ =
            sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The first write into an empty log puts the log's header first, and
    // the engine syncs that header on its own so that frames of an older
    // log still in the file can never pass for new ones. An empty log has
    // no older frames, and the checkpoint of close() syncs the log before
    // anything of it reaches the database: the header waits for it.
    bool headerLeft =
        writesLeftUnsynced_ && logIsEmpty(db) &&
        sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr) == SQLITE_OK;
    struct RestoreSync {
        sqlite3* db;
        bool& headerLeft;
        ~RestoreSync()
        {
            if (headerLeft)
                sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        }
    } restoreSync{db, headerLeft};
    // With someone to tell, the engine waits in short steps between which
    // the waiting is shown; the write itself is never given up. Without,
    // no single wait outlasts the unattended one.
    sqlite3_busy_timeout(db, waiting_ ? kWaitStepMs : std::min(kBusyTimeoutMs, unattendedWaitMs_));
    struct RestoreTimeout {
        sqlite3* db;
        ~RestoreTimeout() { sqlite3_busy_timeout(db, kBusyTimeoutMs); }
    } restore{db};
    // The write lock first, before anything is read: a transaction that
    // reads first could only fail, not wait, when another writer is busy.
    runWaiting("BEGIN IMMEDIATE", QStringLiteral("the change could not be started"));
    // Another program wrote between the look at the log and the lock: the
    // header is synced as usual.
    if (headerLeft && !logIsEmpty(db)) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        headerLeft =
            sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK;
        runWaiting("BEGIN IMMEDIATE", QStringLiteral("the change could not be started"));
    }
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

QSqlQuery* Connection::statement(const QString& sql, QSqlError& error)
{
    const auto kept = statements_.find(sql);
    if (kept != statements_.end()) return &kept->second;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        error = query.lastError();
        return nullptr;
    }
    return &statements_.emplace(sql, std::move(query)).first->second;
}

bool Connection::isOpen() const { return !name_.isEmpty() && database().isOpen(); }

QSqlDatabase Connection::database() const { return QSqlDatabase::database(name_, false); }

void Connection::execute(const QString& sql)
{
    if (!isOpen()) fail(QStringLiteral("The puzzle database is not open."));
    FinishedQuery statement(database());
    if (!statement.query.exec(sql))
        fail(QStringLiteral("%1: the statement failed: %2")
                 .arg(shortName(fileName_), engineText(statement.query.lastError())));
}

std::optional<TestNumber> sharedTestNumber(Connection& connection)
{
    if (!connection.isOpen()) fail(QStringLiteral("The puzzle database is not open."));
    FinishedQuery query(connection.database());
    const QString sql = QStringLiteral(
        "SELECT Book, Puzzle FROM Games GROUP BY Book, Puzzle "
        "HAVING MIN(Board) <> MAX(Board) OR MIN(Moves) <> MAX(Moves) "
        "ORDER BY Book, Puzzle LIMIT 1");
    if (!query.query.exec(sql))
        fail(QStringLiteral("%1: the query failed: %2")
                 .arg(shortName(connection.fileName()), engineText(query.query.lastError())));
    if (!query.query.next()) return std::nullopt;
    return TestNumber{query.query.value(0).toInt(), query.query.value(1).toInt()};
}

// --- RecordSet ----------------------------------------------------------------

void RecordSet::open(const QString& sql, Connection& connection)
{
    close();
    if (!connection.isOpen()) fail(QStringLiteral("The puzzle database is not open."));

    QStringList columns;
    QVector<QVector<QVariant>> rows;
    bool returnsRows = false;
    {
        // A book's query and the marks' query are run at every test; the
        // connection keeps them prepared.
        QSqlError error;
        QSqlQuery* const query = connection.statement(sql, error);
        if (!query)
            fail(QStringLiteral("%1: the query failed: %2")
                     .arg(shortName(connection.fileName()), engineText(error)));
        const Finish finish{*query};
        const auto run = [&] {
            if (!query->exec())
                fail(QStringLiteral("%1: the query failed: %2")
                         .arg(shortName(connection.fileName()), engineText(query->lastError())));
        };
        // A statement that changes the table (the reset) is a write, and
        // waits its turn as every write does.
        if (query->isSelect() || sql.trimmed().startsWith(u"select", Qt::CaseInsensitive))
            run();
        else
            connection.write(run);
        returnsRows = query->isSelect();
        if (returnsRows) {
            const QSqlRecord record = query->record();
            for (int i = 0; i < record.count(); ++i) columns << bareName(record.fieldName(i));
            while (query->next()) {
                QVector<QVariant> row(record.count());
                for (int i = 0; i < record.count(); ++i) row[i] = query->value(i);
                rows.append(row);
            }
            // A step that fails part-way ends next() like the last row does.
            if (query->lastError().isValid())
                fail(QStringLiteral("%1: the query failed: %2")
                         .arg(shortName(connection.fileName()),
                              engineText(query->lastError())));
        }
    }

    connection_ = &connection;
    sql_ = sql;
    // A statement without rows (the reset) has done its work: nothing to hold.
    if (!returnsRows) return;
    columns_ = columns;
    rows_ = rows;
    current_ = 0;
    open_ = true;
    edit_ = QVector<QVariant>(columns_.size());
    changed_ = QVector<bool>(columns_.size(), false);
}

void RecordSet::close()
{
    open_ = false;
    columns_.clear();
    rows_.clear();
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

bool RecordSet::eof() const { return !open_ || current_ >= rows_.size(); }

int RecordSet::columnOf(const QString& name) const
{
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    fail(QStringLiteral("The record set has no field %1.").arg(name));
}

QString RecordSet::field(const QString& name) const
{
    if (!open_) fail(QStringLiteral("The record set is not open."));
    const int column = columnOf(name);
    if (adding_ || changed_.value(column)) {
        if (changed_.value(column)) return edit_[column].toString();
        return {};
    }
    if (eof()) fail(QStringLiteral("There is no current row to read %1 from.").arg(name));
    return rows_[current_][column].toString();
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

    const QSqlDatabase db = connection_->database();
    const QString file = shortName(connection_->fileName());
    QStringList names;
    QVector<QVariant> values;
    for (int i = 0; i < columns_.size(); ++i) {
        if (!changed_[i]) continue;
        names << db.driver()->escapeIdentifier(columns_[i], QSqlDriver::FieldName);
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
        values << rows_[current_][book] << rows_[current_][puzzle];
    }
    // The same change is written again and again (a miss on every test), so
    // its statement is kept by the connection; each run ends finished.
    QSqlError error;
    QSqlQuery* const statement = connection_->statement(sql, error);
    if (!statement)
        fail(QStringLiteral("%1: the change could not be written: %2").arg(file, engineText(error)));
    const Finish finish{*statement};
    for (int i = 0; i < values.size(); ++i) statement->bindValue(i, values[i]);
    connection_->write([&] {
        if (!statement->exec())
            fail(QStringLiteral("%1: the change could not be written: %2")
                     .arg(file, engineText(statement->lastError())));
    });

    if (adding) {
        // Like the engine's own record sets, the new row joins the snapshot
        // and becomes the current row.
        QVector<QVariant> row(columns_.size());
        for (int i = 0; i < columns_.size(); ++i) {
            if (changed[i]) row[i] = edit[i];
        }
        rows_.append(row);
        current_ = static_cast<int>(rows_.size()) - 1;
        return;
    }
    if (statement->numRowsAffected() < 1)
        fail(QStringLiteral("%1: the change could not be written: book %2, puzzle %3 is no "
                            "longer in the table Games.")
                 .arg(file, values[values.size() - 2].toString(), values.back().toString()));
    for (int i = 0; i < columns_.size(); ++i) {
        if (changed[i]) rows_[current_][i] = edit[i];
    }
}

}  // namespace quorvane
