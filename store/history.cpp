// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/history.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace quorvane {

namespace {

const char* const kAttemptsColumns[] = {"Id",        "Cycle",   "Book",   "Puzzle",
                                        "PuzzleKey", "Started", "Tenths", "Result",
                                        "Wrong",     "Drill",   "Ended"};
const char* const kCyclesColumns[] = {"Cycle", "Started", "Finished"};

QString engineText(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

QString shortName(const QString& path)
{
    return QFileInfo(path).fileName();
}

struct Query {
    explicit Query(const QSqlDatabase& db) : query(db) { query.setForwardOnly(true); }
    ~Query() { query.finish(); }
    QSqlQuery query;
};

// The columns of a table; empty when there is no such table.
QStringList columnsOf(const QSqlDatabase& db, const QString& table, QString& error)
{
    Query probe(db);
    QStringList columns;
    if (!probe.query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        error = engineText(probe.query.lastError());
        return columns;
    }
    while (probe.query.next()) columns << probe.query.value(1).toString();
    return columns;
}

// What is wrong with the history tables of db, or an empty text; `exists`
// says whether they are there at all.
QString historyDamage(const QSqlDatabase& db, bool& exists)
{
    QString error;
    const QStringList attempts = columnsOf(db, QStringLiteral("Attempts"), error);
    if (!error.isEmpty()) return error;
    const QStringList cycles = columnsOf(db, QStringLiteral("Cycles"), error);
    if (!error.isEmpty()) return error;
    exists = !attempts.isEmpty() || !cycles.isEmpty();
    if (!exists) return {};
    if (attempts.isEmpty()) return QStringLiteral("the table Attempts is missing");
    if (cycles.isEmpty()) return QStringLiteral("the table Cycles is missing");
    for (const char* column : kAttemptsColumns) {
        if (!attempts.contains(QLatin1String(column), Qt::CaseInsensitive))
            return QStringLiteral("its table Attempts has no column %1").arg(QLatin1String(column));
    }
    for (const char* column : kCyclesColumns) {
        if (!cycles.contains(QLatin1String(column), Qt::CaseInsensitive))
            return QStringLiteral("its table Cycles has no column %1").arg(QLatin1String(column));
    }
    return {};
}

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
        row.cycle = cycles.query.value(0).toInt();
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
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        Attempt a;
        a.id = sqlite3_column_int64(statement, 0);
        a.cycle = sqlite3_column_int(statement, 1);
        a.book = sqlite3_column_int(statement, 2);
        a.puzzle = sqlite3_column_int(statement, 3);
        a.key = text(4);
        a.started = parseTime(text(5));
        a.tenths = sqlite3_column_int(statement, 6);
        // The usual results share one text each.
        const QString result = text(7);
        a.result = result == clean ? clean : result == left ? left : result;
        a.wrong = sqlite3_column_int(statement, 8);
        a.drill = sqlite3_column_int(statement, 9) != 0;
        a.ended = sqlite3_column_int(statement, 10) != 0;
        history.attempts.append(std::move(a));
    }
    if (rc != SQLITE_DONE) failRead(file, QString::fromUtf8(sqlite3_errmsg(engine)));
    return history;
}

bool reachedMate(const Attempt& a)
{
    return a.ended && a.result != QLatin1String(kResultLeft);
}

double median(QVector<int> values)
{
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    const int n = static_cast<int>(values.size());
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The cycle whose tests are reviewed: the last finished one, or the running
// one when none has finished.
int reviewedCycleOf(const History& history)
{
    int reviewed = 0;
    for (const CycleRow& cycle : history.cycles) {
        if (cycle.finished.isValid()) reviewed = cycle.cycle;
    }
    if (reviewed == 0 && !history.cycles.isEmpty()) reviewed = history.cycles.back().cycle;
    return reviewed;
}

QVector<BookFigures> bookFigures(const History& history, int cycle)
{
    QVector<BookFigures> books(kBooksInHistory);
    for (int i = 0; i < kBooksInHistory; ++i) books[i].book = i + 1;
    for (const Attempt& a : history.attempts) {
        if (a.cycle != cycle || a.drill || a.book < 1 || a.book > kBooksInHistory) continue;
        BookFigures& figures = books[a.book - 1];
        figures.tenths += a.tenths;
        if (!reachedMate(a)) continue;
        ++figures.done;
        if (a.result == QLatin1String(kResultClean)) ++figures.clean;
    }
    return books;
}

}  // namespace

QString puzzleKey(const QString& board, const QString& moves)
{
    const QByteArray text = (board.trimmed() + u'|' + moves.trimmed()).toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(16));
}

QString historyTime(const QDateTime& utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

// --- Writing -------------------------------------------------------------------

void HistoryWriter::failHistory(const QString& what)
{
    throw DatabaseError(QStringLiteral("%1: the attempt history could not be written: %2")
                            .arg(shortName(connection_.fileName()), what)
                            .toStdString());
}

void HistoryWriter::ensureTables(const QDateTime& now)
{
    const QSqlDatabase db = connection_.database();
    bool exists = false;
    const QString damage = historyDamage(db, exists);
    if (!damage.isEmpty()) failHistory(damage);
    if (!exists) {
        for (const char* sql : {kCreateAttemptsTable, kCreateCyclesTable}) {
            Query create(db);
            if (!create.query.exec(QString::fromLatin1(sql)))
                failHistory(engineText(create.query.lastError()));
        }
    }
    Query running(db);
    if (!running.query.exec(
            QStringLiteral("SELECT MAX(Cycle) FROM Cycles WHERE Finished IS NULL")) ||
        !running.query.next())
        failHistory(engineText(running.query.lastError()));
    if (!running.query.value(0).isNull()) {
        cycle_ = running.query.value(0).toInt();
        return;
    }
    running.query.finish();
    // The first write of a collection starts its first cycle.
    Query start(db);
    start.query.prepare(QStringLiteral(
        "INSERT INTO Cycles (Cycle, Started) SELECT COALESCE(MAX(Cycle), 0) + 1, ? FROM Cycles"));
    start.query.addBindValue(historyTime(now));
    if (!start.query.exec()) failHistory(engineText(start.query.lastError()));
    cycle_ = start.query.lastInsertId().toInt();
}

int HistoryWriter::runningCycle(const QDateTime& now)
{
    ensureTables(now);
    return cycle_;
}

void HistoryWriter::writeAttempt(Attempt& attempt)
{
    const QSqlDatabase db = connection_.database();
    Query write(db);
    if (attempt.id == 0) {
        write.query.prepare(QStringLiteral(
            "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, Wrong, "
            "Drill, Ended) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const QVariant& value :
             {QVariant(attempt.cycle), QVariant(attempt.book), QVariant(attempt.puzzle),
              QVariant(attempt.key), QVariant(historyTime(attempt.started)),
              QVariant(attempt.tenths), QVariant(attempt.result), QVariant(attempt.wrong),
              QVariant(attempt.drill ? 1 : 0), QVariant(attempt.ended ? 1 : 0)})
            write.query.addBindValue(value);
    } else {
        write.query.prepare(QStringLiteral(
            "UPDATE Attempts SET Tenths = ?, Result = ?, Wrong = ?, Ended = ? WHERE Id = ?"));
        for (const QVariant& value :
             {QVariant(attempt.tenths), QVariant(attempt.result), QVariant(attempt.wrong),
              QVariant(attempt.ended ? 1 : 0), QVariant(attempt.id)})
            write.query.addBindValue(value);
    }
    if (!write.query.exec()) failHistory(engineText(write.query.lastError()));
    if (attempt.id == 0) attempt.id = write.query.lastInsertId().toLongLong();
}

void HistoryWriter::inTransaction(const std::function<void()>& marks,
                                  const std::function<void()>& history,
                                  const std::function<void()>& undo)
{
    QSqlDatabase db = connection_.database();
    const QString file = shortName(connection_.fileName());
    const auto notWritten = [&file](const QString& why) {
        return DatabaseError(
            QStringLiteral("%1: the change could not be written: %2").arg(file, why).toStdString());
    };
    if (!db.transaction()) throw notWritten(engineText(db.lastError()));
    try {
        if (marks) marks();
    } catch (...) {
        db.rollback();
        throw;
    }
    try {
        history();
    } catch (const DatabaseError&) {
        // The history is damaged: the marks still count, so they are written
        // by themselves before the failure is reported.
        db.rollback();
        undo();
        if (marks) marks();
        throw;
    }
    if (!db.commit()) {
        const QString error = engineText(db.lastError());
        db.rollback();
        undo();
        throw notWritten(error);
    }
}

void HistoryWriter::writeWithMarks(Attempt& attempt, const std::function<void()>& marks)
{
    const qint64 idBefore = attempt.id;
    const int cycleBefore = attempt.cycle;
    inTransaction(
        marks,
        [this, &attempt] {
            ensureTables(attempt.started.isValid() ? attempt.started
                                                   : QDateTime::currentDateTimeUtc());
            if (attempt.cycle == 0) attempt.cycle = cycle_;
            writeAttempt(attempt);
        },
        [&attempt, idBefore, cycleBefore] {
            attempt.id = idBefore;
            attempt.cycle = cycleBefore;
        });
}

void HistoryWriter::startNextCycle(const QDateTime& now, const std::function<void()>& marks)
{
    inTransaction(
        marks,
        [this, &now] {
            ensureTables(now);
            Query close(connection_.database());
            close.query.prepare(QStringLiteral("UPDATE Cycles SET Finished = ? WHERE Cycle = ?"));
            close.query.addBindValue(historyTime(now));
            close.query.addBindValue(cycle_);
            if (!close.query.exec()) failHistory(engineText(close.query.lastError()));
            ensureTables(now);
        },
        [] {});
}

// --- Reading -------------------------------------------------------------------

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

QVector<CycleFigures> cycleFigures(const History& history, const QDateTime& now)
{
    // The attempts of each cycle, gathered in one pass.
    std::map<int, QVector<const Attempt*>> byCycle;
    for (const Attempt& a : history.attempts) {
        if (!a.drill) byCycle[a.cycle].append(&a);
    }
    QVector<CycleFigures> result;
    for (const CycleRow& cycle : history.cycles) {
        CycleFigures figures;
        figures.cycle = cycle.cycle;
        figures.started = cycle.started;
        figures.finished = cycle.finished;
        const QDateTime end = cycle.finished.isValid() ? cycle.finished : now;
        if (cycle.started.isValid() && end.isValid())
            figures.calendarDays =
                static_cast<int>(cycle.started.toUTC().date().daysTo(end.toUTC().date())) + 1;
        QVector<int> solved;
        int clean = 0;
        const auto found = byCycle.find(cycle.cycle);
        for (const Attempt* a :
             found == byCycle.end() ? QVector<const Attempt*>() : found->second) {
            figures.totalTenths += a->tenths;
            if (!reachedMate(*a)) continue;
            solved.append(a->tenths);
            if (a->result == QLatin1String(kResultClean)) ++clean;
        }
        figures.testsDone = static_cast<int>(solved.size());
        figures.cleanPercent = solved.isEmpty() ? 0 : 100.0 * clean / solved.size();
        figures.medianSeconds = median(solved) / 10.0;
        if (!result.isEmpty() && result.back().totalTenths > 0)
            figures.changePercent = 100.0 * (figures.totalTenths - result.back().totalTenths) /
                                    result.back().totalTenths;
        result.append(figures);
    }
    return result;
}

Statistics statistics(const History& history, const QDateTime& now, int slowestCount)
{
    Statistics s;
    s.cycles = cycleFigures(history, now);
    if (!history.cycles.isEmpty()) {
        s.currentCycle = history.cycles.back().cycle;
        if (history.cycles.size() > 1)
            s.previousCycle = history.cycles[history.cycles.size() - 2].cycle;
    }
    s.currentBooks = bookFigures(history, s.currentCycle);
    if (s.previousCycle) s.previousBooks = bookFigures(history, s.previousCycle);

    s.reviewedCycle = reviewedCycleOf(history);
    std::map<std::pair<int, int>, TestFigure> slowest;
    std::map<std::pair<int, int>, TestFigure> missed;
    for (const Attempt& a : history.attempts) {
        if (a.cycle != s.reviewedCycle || a.drill || !reachedMate(a)) continue;
        const std::pair<int, int> test{a.book, a.puzzle};
        const TestFigure figure{a.book, a.puzzle, a.tenths, a.result};
        if (a.result != QLatin1String(kResultClean)) missed[test] = figure;
        TestFigure& kept = slowest[test];
        if (figure.tenths >= kept.tenths) kept = figure;
    }
    for (const auto& [test, figure] : missed) s.missed.append(figure);
    for (const auto& [test, figure] : slowest) s.slowest.append(figure);
    std::stable_sort(s.slowest.begin(), s.slowest.end(),
                     [](const TestFigure& a, const TestFigure& b) { return a.tenths > b.tenths; });
    if (s.slowest.size() > slowestCount) s.slowest.resize(slowestCount);
    return s;
}

QVector<TestFigure> drillQueue(const History& history)
{
    const int reviewed = reviewedCycleOf(history);
    QVector<int> solved;
    for (const Attempt& a : history.attempts) {
        if (a.cycle == reviewed && !a.drill && reachedMate(a)) solved.append(a.tenths);
    }
    const double limit = 2 * median(solved);
    std::map<std::pair<int, int>, TestFigure> queue;
    for (const Attempt& a : history.attempts) {
        if (a.cycle != reviewed || a.drill || !reachedMate(a)) continue;
        if (a.result != QLatin1String(kResultClean) || a.tenths > limit)
            queue[{a.book, a.puzzle}] = TestFigure{a.book, a.puzzle, a.tenths, a.result};
    }
    QVector<TestFigure> result;
    for (const auto& [test, figure] : queue) result.append(figure);
    return result;
}

QString durationText(double seconds)
{
    const qint64 whole = std::llround(seconds);
    const qint64 h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

namespace {
QString cycleColumns(const QStringList& cells)
{
    static const int widths[] = {5, 10, 10, 4, 6, 7, 10, 8, 8};
    QStringList padded;
    for (int i = 0; i < cells.size(); ++i)
        padded << (i == 1 || i == 2 ? cells[i].leftJustified(widths[i])
                                    : cells[i].rightJustified(widths[i]));
    QString line = padded.join(u' ');
    while (line.endsWith(u' ')) line.chop(1);
    return line;
}
}  // namespace

QString cycleLineHeader()
{
    return cycleColumns({QStringLiteral("cycle"), QStringLiteral("started"),
                         QStringLiteral("finished"), QStringLiteral("days"), QStringLiteral("done"),
                         QStringLiteral("clean%"), QStringLiteral("time"), QStringLiteral("median"),
                         QStringLiteral("change%")});
}

QString cycleLine(const CycleFigures& f)
{
    const QString day = QStringLiteral("yyyy-MM-dd");
    return cycleColumns(
        {QString::number(f.cycle), f.started.toUTC().toString(day),
         f.finished.isValid() ? f.finished.toUTC().toString(day) : QStringLiteral("running"),
         QString::number(f.calendarDays), QString::number(f.testsDone),
         QString::number(f.cleanPercent, 'f', 1), durationText(f.totalTenths / 10.0),
         QString::number(f.medianSeconds, 'f', 1),
         f.changePercent ? QString::asprintf("%+.1f", *f.changePercent) : QStringLiteral("-")});
}

QString attemptCsvLine(const Attempt& a)
{
    return QStringLiteral("%1,%2,%3,%4,%5.%6,%7,%8,%9")
        .arg(a.cycle)
        .arg(a.book)
        .arg(a.puzzle)
        .arg(historyTime(a.started))
        .arg(a.tenths / 10)
        .arg(a.tenths % 10)
        .arg(a.result)
        .arg(a.wrong)
        .arg(a.drill ? 1 : 0);
}

}  // namespace quorvane
