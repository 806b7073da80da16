// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace quorvane {

namespace {

// The five columns every puzzle database must have.
const char* const kGamesColumns[] = {"Book", "Puzzle", "Board", "Moves", "Status"};

// How long a statement waits for another program's lock before it fails.
// Short on purpose: a locked file is reported, not waited out.
constexpr int kBusyTimeoutMs = 200;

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
    lockDescriptor_ = ::open(QFile::encodeName(fileName_).constData(), O_RDONLY | O_CLOEXEC);
    if (lockDescriptor_ < 0) return false;
    const int how = access == Access::Sole ? LOCK_EX : LOCK_SH;
    for (;;) {
        if (::flock(lockDescriptor_, how | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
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
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    // Closing a descriptor of the file drops every POSIX lock the process
    // holds on it, SQLite's included: the lock goes after SQLite's own file
    // is closed, and no connection keeps a transaction open between its
    // statements.
    if (lockDescriptor_ >= 0) ::close(lockDescriptor_);
    lockDescriptor_ = -1;
    name_.clear();
    fileName_.clear();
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
        "HAVING COUNT(DISTINCT Board) > 1 OR COUNT(DISTINCT Moves) > 1 "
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
        if (!query->exec())
            fail(QStringLiteral("%1: the query failed: %2")
                     .arg(shortName(connection.fileName()), engineText(query->lastError())));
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
    if (!statement->exec())
        fail(QStringLiteral("%1: the change could not be written: %2")
                 .arg(file, engineText(statement->lastError())));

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
