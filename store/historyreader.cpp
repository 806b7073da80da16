// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/historyreader.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <limits>
#include <optional>

#include "store/historytables.h"
#include "store/sqlite.h"

namespace quorvane {

using historytables::historyDamage;
using historytables::shortName;

namespace {

// How long a reader of the file waits for a writer's lock.
constexpr int kReaderWaitMs = 5000;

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

History readFrom(sqlite3* engine, const QString& file)
{
    History history;
    bool exists = false;
    const QString damage = historyDamage(engine, exists);
    if (!damage.isEmpty()) failRead(file, damage);
    try {
        sqlite::Statement games(engine, "SELECT Book, Puzzle FROM Games");
        while (games.step()) history.tests.append({int(games.integer(0)), int(games.integer(1))});
    } catch (const sqlite::Error&) {
        // A file of attempts alone: its tests are not known.
        history.tests.clear();
    }
    if (!exists) return history;

    try {
        sqlite::Statement cycles(engine, "SELECT Cycle, Started, Finished FROM Cycles ORDER BY Cycle");
        while (cycles.step()) {
            CycleRow row;
            bool number = false;
            const QVariant value = cycles.value(0);
            const qint64 cycle = value.toLongLong(&number);
            if (!number || value.typeId() == QMetaType::Double || cycle < 1 ||
                cycle > std::numeric_limits<int>::max()) {
                ++history.skipped;
                continue;
            }
            row.cycle = static_cast<int>(cycle);
            row.started = parseTime(cycles.value(1).toString());
            if (!cycles.isNull(2)) row.finished = parseTime(cycles.value(2).toString());
            history.cycles.append(row);
        }
    } catch (const sqlite::Error& error) {
        failRead(file, error.text());
    }

    // A long history holds a hundred thousand attempts: each value is
    // taken as the engine keeps it, with no wrapping in between.
    const QString clean = QString::fromLatin1(kResultClean);
    const QString left = QString::fromLatin1(kResultLeft);
    try {
        sqlite::Statement statement(
            engine,
            "SELECT Id, Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, Wrong, Drill, "
            "Ended FROM Attempts ORDER BY Started, Id");
        // A whole number that fits the figures, or none: the row is then left out.
        const auto whole = [&statement](int column, qint64 low,
                                        qint64 high) -> std::optional<int> {
            if (statement.type(column) != SQLITE_INTEGER) return std::nullopt;
            const qint64 value = statement.integer(column);
            if (value < low || value > high) return std::nullopt;
            return static_cast<int>(value);
        };
        constexpr qint64 kMost = std::numeric_limits<int>::max();
        while (statement.step()) {
            const std::optional<int> cycle = whole(1, 1, kMost),
                                     book = whole(2, kMost * -1, kMost),
                                     puzzle = whole(3, kMost * -1, kMost),
                                     tenths = whole(6, 0, kMost), wrong = whole(8, 0, kMost);
            if (!cycle || !book || !puzzle || !tenths || !wrong) {
                ++history.skipped;
                continue;
            }
            Attempt a;
            a.id = statement.integer(0);
            a.cycle = *cycle;
            a.book = *book;
            a.puzzle = *puzzle;
            a.key = statement.text(4);
            a.started = parseTime(statement.text(5));
            a.tenths = *tenths;
            // The usual results share one text each.
            const QString result = statement.text(7);
            a.result = result == clean ? clean : result == left ? left : result;
            a.wrong = *wrong;
            a.drill = statement.integer(9) != 0;
            a.ended = statement.integer(10) != 0;
            history.attempts.append(std::move(a));
        }
    } catch (const sqlite::Error& error) {
        failRead(file, error.text());
    }
    return history;
}

}  // namespace

History readHistory(Connection& connection)
{
    if (!connection.isOpen()) throw DatabaseError("The puzzle database is not open.");
    return readFrom(connection.handle(), shortName(connection.fileName()));
}

History readHistoryFile(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString file = shortName(absolute);
    if (!QFileInfo(absolute).isFile())
        throw DatabaseError(QStringLiteral("%1 was not found in %2.")
                                .arg(file, QFileInfo(absolute).absolutePath())
                                .toStdString());
    // Read-only, so that a look at the history changes nothing. Nor does
    // its close checkpoint the log.
    sqlite::Database db;
    const auto open = [&](int flags) {
        try {
            db.open(absolute, flags);
        } catch (const sqlite::Error& error) {
            throw DatabaseError(
                QStringLiteral("%1 could not be opened: %2").arg(file, error.text()).toStdString());
        }
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // A writer's transaction is waited out for a while.
        sqlite3_busy_timeout(db.handle(), kReaderWaitMs);
    };
    open(SQLITE_OPEN_READONLY);
    // A journal that a stopped writer left behind must be rolled back
    // before the file can be read, and that takes write access: the file is
    // opened for writing then (never created), as any reader of it must.
    try {
        sqlite::Statement(db.handle(), "SELECT COUNT(*) FROM sqlite_schema").run();
    } catch (const sqlite::Error& error) {
        if (error.code() == SQLITE_READONLY_ROLLBACK) open(SQLITE_OPEN_READWRITE);
        // Any other failure is told by the reading itself.
    }
    return readFrom(db.handle(), file);
}

}  // namespace quorvane
