// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/history.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace quorvane {

namespace {

const char* const kAttemptsColumns[] = {"Id",        "Cycle",   "Book",   "Puzzle",
                                        "PuzzleKey", "Started", "Tenths", "Result",
                                        "Wrong",     "Drill",   "Ended"};
const char* const kCyclesColumns[] = {"Cycle", "Started", "Finished"};

// How long a reader of the file waits for a writer's lock.
constexpr int kReaderWaitMs = 5000;

QString shortName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The columns of a table; empty when there is no such table.
QStringList columnsOf(sqlite3* db, const QString& table, QString& error)
{
    QStringList columns;
    try {
        sqlite::Statement probe(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
        while (probe.step()) columns << probe.text(1);
    } catch (const sqlite::Error& failure) {
        error = failure.text();
        columns.clear();
    }
    return columns;
}

// What is wrong with the history tables of db, or an empty text; `exists`
// says whether they are there at all.
QString historyDamage(sqlite3* db, bool& exists)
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

History readFrom(sqlite3* engine, const QString& file)
{
    History history;
    bool exists = false;
    const QString damage = historyDamage(engine, exists);
    if (!damage.isEmpty()) failRead(file, damage);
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

bool reachedMate(const Attempt& a)
{
    return a.ended && a.result != QLatin1String(kResultLeft);
}

double median(QVector<qint64> values)
{
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

// A test within one cycle: all its attempts there taken together.
struct TestInCycle {
    qint64 tenths = 0;
    bool done = false;
    bool missed = false;
    bool shown = false;
    bool clean() const { return !missed && !shown; }
    QString result() const
    {
        return QString::fromLatin1(shown ? kResultShown : missed ? kResultMissed : kResultClean);
    }
};

// A cycle's training attempts, test by test in book and test order.
struct CycleTests {
    qint64 tenths = 0;
    std::map<std::pair<int, int>, TestInCycle> tests;
    // Whether a test of the cycle was done, missed or shown: a cycle whose
    // tests were only looked at and left (the one running when the player
    // chose Reset straight away) has nothing to review or compare.
    bool worked() const
    {
        for (const auto& [number, test] : tests) {
            if (test.done || !test.clean()) return true;
        }
        return false;
    }
};

// Every cycle's tests, gathered in one pass over the attempts.
std::map<int, CycleTests> testsByCycle(const History& history)
{
    std::map<int, CycleTests> cycles;
    for (const Attempt& a : history.attempts) {
        if (a.drill) continue;
        CycleTests& cycle = cycles[a.cycle];
        cycle.tenths += a.tenths;
        TestInCycle& test = cycle.tests[{a.book, a.puzzle}];
        test.tenths += a.tenths;
        if (reachedMate(a)) test.done = true;
        // A miss or Show counts, whether or not that attempt was finished.
        if (a.wrong > 0 || a.result == QLatin1String(kResultMissed)) test.missed = true;
        if (a.result == QLatin1String(kResultShown)) test.shown = true;
    }
    return cycles;
}

bool worked(const std::map<int, CycleTests>& byCycle, int cycle)
{
    const auto found = byCycle.find(cycle);
    return found != byCycle.end() && found->second.worked();
}

// The cycle whose tests are reviewed: the last finished one with attempts,
// or the running one when none has.
int reviewedCycleOf(const History& history, const std::map<int, CycleTests>& byCycle)
{
    int reviewed = 0;
    for (const CycleRow& cycle : history.cycles) {
        if (cycle.finished.isValid() && worked(byCycle, cycle.cycle)) reviewed = cycle.cycle;
    }
    if (reviewed == 0 && !history.cycles.isEmpty() && worked(byCycle, history.cycles.back().cycle))
        reviewed = history.cycles.back().cycle;
    return reviewed;
}

QVector<BookFigures> bookFigures(const std::map<int, CycleTests>& byCycle, int cycle)
{
    QVector<BookFigures> books(kBooksInHistory);
    for (int i = 0; i < kBooksInHistory; ++i) books[i].book = i + 1;
    const auto found = byCycle.find(cycle);
    if (found == byCycle.end()) return books;
    for (const auto& [number, test] : found->second.tests) {
        if (number.first < 1 || number.first > kBooksInHistory) continue;
        BookFigures& figures = books[number.first - 1];
        figures.tenths += test.tenths;
        if (!test.done) continue;
        ++figures.done;
        if (test.clean()) ++figures.clean;
    }
    return books;
}

// The tests of a cycle that were missed or shown, and its done tests with
// their times; the median of those times.
struct Review {
    QVector<TestFigure> missed;
    QVector<TestFigure> done;
    double medianTenths = 0;
};

Review reviewOf(const std::map<int, CycleTests>& byCycle, int cycle)
{
    Review review;
    const auto found = byCycle.find(cycle);
    if (found == byCycle.end()) return review;
    QVector<qint64> times;
    for (const auto& [number, test] : found->second.tests) {
        const TestFigure figure{number.first, number.second, test.tenths, test.result()};
        if (!test.clean()) review.missed.append(figure);
        if (test.done) {
            review.done.append(figure);
            times.append(test.tenths);
        }
    }
    review.medianTenths = median(times);
    return review;
}

int localDaysBetween(const QDateTime& from, const QDateTime& to)
{
    const qint64 days = from.toLocalTime().date().daysTo(to.toLocalTime().date());
    // A clock set back puts the end before the start: the cycle still ran
    // on the day it started.
    return static_cast<int>(std::clamp<qint64>(days + 1, 1, std::numeric_limits<int>::max()));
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
    throw HistoryDamaged(QStringLiteral("%1: the attempt history could not be written: %2")
                             .arg(shortName(connection_.fileName()), what)
                             .toStdString());
}

void HistoryWriter::ensureTables(const QDateTime& now)
{
    sqlite3* const db = connection_.handle();
    bool exists = false;
    const QString damage = historyDamage(db, exists);
    if (!damage.isEmpty()) failHistory(damage);
    try {
        if (!exists) {
            for (const char* sql : {kCreateAttemptsTable, kCreateCyclesTable})
                sqlite::Statement(db, sql).run();
        }
    } catch (const sqlite::Error& error) {
        failHistory(error.text());
    }
    // Cycle numbers are whole numbers from 1 up; a file that holds others
    // (written by hand, or damaged) gets no cycle written on a wrong number.
    const auto cycleNumber = [this](const QVariant& value) {
        bool number = false;
        const qint64 cycle = value.toLongLong(&number);
        if (!number || value.typeId() == QMetaType::Double || cycle < 1 ||
            cycle >= std::numeric_limits<int>::max())
            failHistory(QStringLiteral("its table Cycles holds the cycle number %1, which no "
                                       "cycle of Quorvane has")
                            .arg(value.toString()));
        return static_cast<int>(cycle);
    };
    QVariant open;
    QVariant last;
    try {
        sqlite::Statement running(
            db,
            "SELECT (SELECT MAX(Cycle) FROM Cycles WHERE Finished IS NULL), MAX(Cycle) FROM "
            "Cycles");
        if (running.step()) {
            open = running.value(0);
            last = running.value(1);
        }
    } catch (const sqlite::Error& error) {
        failHistory(error.text());
    }
    if (!open.isNull()) {
        cycle_ = cycleNumber(open);
        return;
    }
    const int next = last.isNull() ? 1 : cycleNumber(last) + 1;
    // The first write of a collection starts its first cycle.
    try {
        sqlite::Statement start(db, "INSERT INTO Cycles (Cycle, Started) VALUES (?, ?)");
        start.bind(0, qint64(next));
        start.bind(1, historyTime(now));
        start.run();
    } catch (const sqlite::Error& error) {
        failHistory(error.text());
    }
    cycle_ = next;
}

int HistoryWriter::runningCycle(const QDateTime& now)
{
    ensureTables(now);
    return cycle_;
}

void HistoryWriter::writeAttempt(Attempt& attempt)
{
    sqlite3* const db = connection_.handle();
    try {
        QVector<QVariant> values;
        const char* sql = nullptr;
        if (attempt.id == 0) {
            sql = "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, "
                  "Wrong, Drill, Ended) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
            values = {QVariant(attempt.cycle),  QVariant(attempt.book),
                      QVariant(attempt.puzzle), QVariant(attempt.key),
                      QVariant(historyTime(attempt.started)), QVariant(attempt.tenths),
                      QVariant(attempt.result), QVariant(attempt.wrong),
                      QVariant(attempt.drill ? 1 : 0), QVariant(attempt.ended ? 1 : 0)};
        } else {
            sql = "UPDATE Attempts SET Tenths = ?, Result = ?, Wrong = ?, Ended = ? WHERE Id = ?";
            values = {QVariant(attempt.tenths), QVariant(attempt.result), QVariant(attempt.wrong),
                      QVariant(attempt.ended ? 1 : 0), QVariant(attempt.id)};
        }
        sqlite::Statement write(db, sql);
        for (int i = 0; i < values.size(); ++i) write.bind(i, values[i]);
        write.run();
        if (attempt.id == 0) attempt.id = sqlite3_last_insert_rowid(db);
    } catch (const sqlite::Error& error) {
        failHistory(error.text());
    }
}

void HistoryWriter::inTransaction(const std::function<void()>& marks,
                                  const std::function<void()>& history,
                                  const std::function<void()>& undo)
{
    QString report;
    if (damagedFile_.isEmpty() || damagedFile_ != connection_.fileName()) {
        damagedFile_.clear();
        try {
            connection_.write([&] {
                if (marks) marks();
                history();
            });
            return;
        } catch (const HistoryDamaged& damage) {
            undo();
            damagedFile_ = connection_.fileName();
            report = damage.message() +
                     QStringLiteral(
                         ".\nYour marks are kept; attempts are not recorded while the history "
                         "is damaged. To record them again, close Quorvane and rename or "
                         "remove the tables Attempts and Cycles of %1 (with sqlite3, say).")
                         .arg(shortName(connection_.fileName()));
        } catch (...) {
            undo();
            throw;
        }
    }
    // The marks still count: they are written by themselves, then the
    // damage is told.
    if (marks) connection_.write(marks);
    if (!report.isEmpty() && onDamaged) onDamaged(report);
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
            try {
                sqlite::Statement close(connection_.handle(),
                                        "UPDATE Cycles SET Finished = ? WHERE Cycle = ?");
                close.bind(0, historyTime(now));
                close.bind(1, qint64(cycle_));
                close.run();
            } catch (const sqlite::Error& error) {
                failHistory(error.text());
            }
            ensureTables(now);
        },
        [] {});
}

// --- Reading -------------------------------------------------------------------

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

namespace {

QVector<CycleFigures> figuresOf(const History& history, const std::map<int, CycleTests>& byCycle,
                                const QDateTime& now)
{
    QVector<CycleFigures> result;
    result.reserve(history.cycles.size());
    qsizetype compared = -1;  // the last cycle so far whose tests were worked
    for (const CycleRow& cycle : history.cycles) {
        CycleFigures figures;
        figures.cycle = cycle.cycle;
        figures.started = cycle.started;
        figures.finished = cycle.finished;
        const QDateTime end = cycle.finished.isValid() ? cycle.finished : now;
        if (cycle.started.isValid() && end.isValid())
            figures.calendarDays = localDaysBetween(cycle.started, end);
        if (compared >= 0) figures.comparedCycle = result[compared].cycle;
        const auto found = byCycle.find(cycle.cycle);
        if (found != byCycle.end()) {
            QVector<qint64> times;
            int clean = 0;
            for (const auto& [number, test] : found->second.tests) {
                if (!test.done) continue;
                times.append(test.tenths);
                if (test.clean()) ++clean;
            }
            figures.totalTenths = found->second.tenths;
            figures.testsDone = static_cast<int>(times.size());
            if (!times.isEmpty()) figures.cleanPercent = 100.0 * clean / double(times.size());
            figures.medianSeconds = median(times) / 10.0;
            const qint64 before = compared >= 0 ? result[compared].totalTenths : 0;
            if (found->second.worked() && before > 0)
                figures.changePercent =
                    100.0 * double(figures.totalTenths - before) / double(before);
        }
        result.append(figures);
        if (found != byCycle.end() && found->second.worked()) compared = result.size() - 1;
    }
    return result;
}

}  // namespace

QVector<CycleFigures> cycleFigures(const History& history, const QDateTime& now)
{
    return figuresOf(history, testsByCycle(history), now);
}

Statistics statistics(const History& history, const QDateTime& now, int slowestCount)
{
    Statistics s;
    s.skipped = history.skipped;
    const std::map<int, CycleTests> byCycle = testsByCycle(history);
    s.cycles = figuresOf(history, byCycle, now);
    if (!history.cycles.isEmpty()) {
        s.currentCycle = history.cycles.back().cycle;
        for (qsizetype i = history.cycles.size() - 2; i >= 0; --i) {
            if (worked(byCycle, history.cycles[i].cycle)) {
                s.previousCycle = history.cycles[i].cycle;
                break;
            }
        }
    }
    s.currentBooks = bookFigures(byCycle, s.currentCycle);
    if (s.previousCycle) s.previousBooks = bookFigures(byCycle, s.previousCycle);

    s.reviewedCycle = reviewedCycleOf(history, byCycle);
    Review review = reviewOf(byCycle, s.reviewedCycle);
    s.missed = review.missed;
    s.slowest = review.done;
    std::stable_sort(s.slowest.begin(), s.slowest.end(),
                     [](const TestFigure& a, const TestFigure& b) { return a.tenths > b.tenths; });
    if (s.slowest.size() > slowestCount) s.slowest.resize(std::max(0, slowestCount));
    return s;
}

QVector<TestFigure> drillQueue(const History& history)
{
    const std::map<int, CycleTests> byCycle = testsByCycle(history);
    const Review review = reviewOf(byCycle, reviewedCycleOf(history, byCycle));
    const double limit = 2 * review.medianTenths;
    std::map<std::pair<int, int>, TestFigure> queue;
    for (const TestFigure& test : review.missed) queue[{test.book, test.puzzle}] = test;
    for (const TestFigure& test : review.done) {
        if (double(test.tenths) > limit) queue.emplace(std::pair{test.book, test.puzzle}, test);
    }
    QVector<TestFigure> result;
    for (const auto& [number, figure] : queue) result.append(figure);
    return result;
}

QString durationText(double seconds)
{
    // Times come from the history's whole tenths; anything beyond a
    // hundred years is not a time.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 3.2e9) return QStringLiteral("-");
    if (seconds < 0) return u'-' + durationText(-seconds);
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
    // The player's own days, as the window shows them.
    const QString day = QStringLiteral("yyyy-MM-dd");
    return cycleColumns(
        {QString::number(f.cycle), f.started.toLocalTime().toString(day),
         f.finished.isValid() ? f.finished.toLocalTime().toString(day) : QStringLiteral("running"),
         QString::number(f.calendarDays), QString::number(f.testsDone),
         f.cleanPercent ? QString::number(*f.cleanPercent, 'f', 1) : QStringLiteral("-"),
         durationText(double(f.totalTenths) / 10.0), QString::number(f.medianSeconds, 'f', 1),
         f.changePercent ? QString::asprintf("%+.1f", *f.changePercent) : QStringLiteral("-")});
}

QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') &&
        !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString tenthsText(qint64 tenths)
{
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    // The magnitude as unsigned, so the lowest number has one too.
    const quint64 magnitude = tenths < 0 ? 0 - static_cast<quint64>(tenths) : quint64(tenths);
    return sign + QString::number(magnitude / 10) + u'.' + QString::number(magnitude % 10);
}

QString attemptCsvLine(const Attempt& a)
{
    // Field by field: a text that holds a comma, a quote or "%1" stays one
    // field and changes no other.
    return QStringList{QString::number(a.cycle),  QString::number(a.book),
                       QString::number(a.puzzle), csvField(historyTime(a.started)),
                       tenthsText(a.tenths),      csvField(a.result),
                       QString::number(a.wrong),  QString::number(a.drill ? 1 : 0)}
        .join(u',');
}

}  // namespace quorvane
