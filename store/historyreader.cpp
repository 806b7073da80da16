// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/historyreader.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>
#include <limits>
#include <optional>

#include "store/historytables.h"

namespace quorvane {

using historytables::engineText;
using historytables::historyDamage;
using historytables::Query;
using historytables::shortName;

namespace {

QDateTime parseTime(const QString& text)
{
    // The form the history writes, read by hand: a long history holds a
    // hundred thousand of them.
    if (text.size() == 20 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' &&
        text[13] == u':' && text[16] == u':' && text[19] == u'Z') {
        const auto number = [&text](int from, int length) {
            int value = 0;
            for (int i = from; i < from + length; ++i) {
                const int digit = text[i].unicode() - u'0';
                if (digit < 0 || digit > 9) return -1;
                value = value * 10 + digit;
            }
            return value;
        };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        if (date.isValid() && time.isValid()) return QDateTime(date, time, Qt::UTC);
    }
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (time.isValid()) time = time.toUTC();
    return time;
}

[[noreturn]] void failRead(const QString& file, const QString& what)
{
    throw DatabaseError(QStringLiteral("%1: the attempt history could not be read: %2")
                            .arg(file, what)
                            .toStdString());
}

History readFrom(const QSqlDatabase& db, const QString& file)
{
    History history;
    bool exists = false;
    const QString damage = historyDamage(db, exists);
    if (!damage.isEmpty()) failRead(file, damage);
    if (!exists) return history;

    Query cycles(db);
    if (!cycles.query.exec(
            QStringLiteral("SELECT Cycle, Started, Finished FROM Cycles ORDER BY Cycle")))
        failRead(file, engineText(cycles.query.lastError()));
    while (cycles.query.next()) {
        CycleRow row;
        bool number = false;
        const QVariant value = cycles.query.value(0);
        const qint64 cycle = value.toLongLong(&number);
        if (!number || value.typeId() == QMetaType::Double || cycle < 1 ||
            cycle > std::numeric_limits<int>::max()) {
            ++history.skipped;
            continue;
        }
        row.cycle = static_cast<int>(cycle);
        row.started = parseTime(cycles.query.value(1).toString());
        if (!cycles.query.value(2).isNull())
            row.finished = parseTime(cycles.query.value(2).toString());
        history.cycles.append(row);
    }
    if (cycles.query.lastError().isValid()) failRead(file, engineText(cycles.query.lastError()));

    // A long history is read straight through the engine's own interface,
    // on the connection's handle: Qt's per-value wrapping would cost more
    // than the reading itself.
    const QVariant handle = db.driver()->handle();
    sqlite3* engine = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                          ? *static_cast<sqlite3* const*>(handle.constData())
                          : nullptr;
    if (!engine) failRead(file, QStringLiteral("the database engine is not SQLite"));
    const char* sql =
        "SELECT Id, Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, Wrong, Drill, Ended "
        "FROM Attempts ORDER BY Started, Id";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(engine, sql, -1, &statement, nullptr) != SQLITE_OK)
        failRead(file, QString::fromUtf8(sqlite3_errmsg(engine)));
    struct Finalize {
        sqlite3_stmt* statement;
        ~Finalize() { sqlite3_finalize(statement); }
    } finalize{statement};
    const auto text = [statement](int column) {
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
            sqlite3_column_bytes(statement, column));
    };
    const QString clean = QString::fromLatin1(kResultClean);
    const QString left = QString::fromLatin1(kResultLeft);
    int rc;
    // A whole number that fits the figures, or none: the row is then left out.
    const auto whole = [statement](int column, qint64 low, qint64 high) -> std::optional<int> {
        const int type = sqlite3_column_type(statement, column);
        if (type != SQLITE_INTEGER) return std::nullopt;
        const qint64 value = sqlite3_column_int64(statement, column);
        if (value < low || value > high) return std::nullopt;
        return static_cast<int>(value);
    };
    constexpr qint64 kMost = std::numeric_limits<int>::max();
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const std::optional<int> cycle = whole(1, 1, kMost), book = whole(2, kMost * -1, kMost),
                                 puzzle = whole(3, kMost * -1, kMost), tenths = whole(6, 0, kMost),
                                 wrong = whole(8, 0, kMost);
        if (!cycle || !book || !puzzle || !tenths || !wrong) {
            ++history.skipped;
            continue;
        }
        Attempt a;
        a.id = sqlite3_column_int64(statement, 0);
        a.cycle = *cycle;
        a.book = *book;
        a.puzzle = *puzzle;
        a.key = text(4);
        a.started = parseTime(text(5));
        a.tenths = *tenths;
        // The usual results share one text each.
        const QString result = text(7);
        a.result = result == clean ? clean : result == left ? left : result;
        a.wrong = *wrong;
        a.drill = sqlite3_column_int(statement, 9) != 0;
        a.ended = sqlite3_column_int(statement, 10) != 0;
        history.attempts.append(std::move(a));
    }
    if (rc != SQLITE_DONE) failRead(file, QString::fromUtf8(sqlite3_errmsg(engine)));
    return history;
}

}  // namespace

History readHistory(Connection& connection)
{
    if (!connection.isOpen()) throw DatabaseError("The puzzle database is not open.");
    return readFrom(connection.database(), shortName(connection.fileName()));
}

History readHistoryFile(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString file = shortName(absolute);
    if (!QFileInfo(absolute).isFile())
        throw DatabaseError(QStringLiteral("%1 was not found in %2.")
                                .arg(file, QFileInfo(absolute).absolutePath())
                                .toStdString());
    const QString name = QUuid::createUuid().toString();
    struct Remover {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{name};
    History history;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        const QByteArray encoded = QUrl::toPercentEncoding(absolute, "/");
        db.setDatabaseName(QStringLiteral("file://") + QString::fromLatin1(encoded) +
                           QStringLiteral("?mode=ro"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw DatabaseError(QStringLiteral("%1 could not be opened: %2")
                                    .arg(file, engineText(db.lastError()))
                                    .toStdString());
        history = readFrom(db, file);
        db.close();
    }
    return history;
}

}  // namespace quorvane
