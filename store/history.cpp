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
#include <limits>
#include <map>
#include <set>

namespace quorvane {

namespace {

// Both lists feed the check in historyDamage, which wants each of these names present and lets
// extra columns pass. The statements in readFrom, ensureTables and writeAttempt name the same
// columns, so a column added to those statements and to the CREATE TABLE texts belongs here too.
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

// Forward-only spares Qt from keeping rows already passed. Finishing in the destructor ends the
// statement however the scope is left, including by one of the exceptions thrown below.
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
    // SQLite answers table_info for an unknown table with no rows rather than an error, so an
    // empty list with an empty `error` means the table is absent. The table name goes in as text,
    // because it is put straight into the statement; the callers pass fixed names.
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
    // One table is enough to count as existing, so that a lone Attempts or Cycles is reported as
    // damage and only a database with neither passes as untouched. When a probe fails above,
    // `exists` has not been set: callers must look at the returned text first.
    exists = !attempts.isEmpty() || !cycles.isEmpty();
    if (!exists) return {};
    if (attempts.isEmpty()) return QStringLiteral("the table Attempts is missing");
    if (cycles.isEmpty()) return QStringLiteral("the table Cycles is missing");
    for (const char* column : kAttemptsColumns) {
        // SQLite takes column names without regard to case, so a table made with "puzzlekey" works
        // with the statements here and must not count as damaged.
        if (!attempts.contains(QLatin1String(column), Qt::CaseInsensitive))
            return QStringLiteral("its table Attempts has no column %1").arg(QLatin1String(column));
    }
    for (const char* column : kCyclesColumns) {
        if (!cycles.contains(QLatin1String(column), Qt::CaseInsensitive))
            return QStringLiteral("its table Cycles has no column %1").arg(QLatin1String(column));
    }
    return {};
}

// The result is in UTC, or invalid when neither the quick path nor Qt can read the text. Callers
// keep an invalid time in the row instead of dropping the row.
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
        // For "2024-03-05T18:07:09Z" the fields start at 0, 5, 8, 11, 14 and 17, which gives 2024,
        // 3, 5 and 18, 7, 9. A date or time out of range, such as month 13, falls through to Qt's
        // parser.
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        if (date.isValid() && time.isValid()) return QDateTime(date, time, Qt::UTC);
    }
    // Other ISO forms, such as one with an offset, end up here. Qt takes a text without a zone as
    // local time, so the conversion to UTC is needed for it to compare with the rest.
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (time.isValid()) time = time.toUTC();
    return time;
}

[[noreturn]] void failRead(const QString& file, const QString& what)
{
    // Both texts go into one arg call, which fills the places in a single pass: a "%2" inside a
    // file name stays as it is.
    throw DatabaseError(QStringLiteral("%1: the attempt history could not be read: %2")
                            .arg(file, what)
                            .toStdString());
}

// Damage to the tables themselves throws, missing tables give an empty history, and a single bad
// row is only counted in `skipped`. Cycles come out in ascending number, and the figures further
// down rely on that when they take the last row as the current cycle.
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
        // toLongLong also turns a real number into a whole one, so 2.5 would slip in as a cycle
        // that was never written; the type check keeps it out. A NULL reads as 0 and fails the
        // lower bound.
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
    // next() returns false both at the end of the rows and on an error. Without this check a read
    // that broke off halfway would pass for a complete, shorter history.
    if (cycles.query.lastError().isValid()) failRead(file, engineText(cycles.query.lastError()));

    // A long history is read straight through the engine's own interface,
    // on the connection's handle: Qt's per-value wrapping would cost more
    // than the reading itself.
    const QVariant handle = db.driver()->handle();
    // The variant holds the driver's own pointer, and the cast is only valid when its type name
    // says sqlite3*. The handle still belongs to the connection, so it is used here and not
    // closed.
    sqlite3* engine = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                          ? *static_cast<sqlite3* const*>(handle.constData())
                          : nullptr;
    if (!engine) failRead(file, QStringLiteral("the database engine is not SQLite"));
    // The order of these columns is the order of the indexes used below, 0 for Id to 10 for Ended.
    // Started sorts as text, which is order of time for the fixed-width UTC form that historyTime
    // writes; Id settles attempts begun in the same second.
    const char* sql =
        "SELECT Id, Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, Wrong, Drill, Ended "
        "FROM Attempts ORDER BY Started, Id";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(engine, sql, -1, &statement, nullptr) != SQLITE_OK)
        failRead(file, QString::fromUtf8(sqlite3_errmsg(engine)));
    // failRead leaves by throwing, so the statement is finalized by a destructor and not by a call
    // at the end of the loop.
    struct Finalize {
        sqlite3_stmt* statement;
        ~Finalize() { sqlite3_finalize(statement); }
    } finalize{statement};
    // SQLite's buffer lasts only until the next step or conversion, so the text is copied into a
    // QString at once. A NULL column comes as a null pointer with 0 bytes and gives an empty text.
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
        // The stored type is asked for before the value, because sqlite3_column_int64 converts
        // whatever it finds: the text "abc" would read as 0 and 2.7 as 2, and both would look like
        // real figures.
        const int type = sqlite3_column_type(statement, column);
        if (type != SQLITE_INTEGER) return std::nullopt;
        const qint64 value = sqlite3_column_int64(statement, column);
        if (value < low || value > high) return std::nullopt;
        return static_cast<int>(value);
    };
    constexpr qint64 kMost = std::numeric_limits<int>::max();
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // Cycles start at 1, and times and counts cannot be negative. Book and puzzle may be any
        // number that fits, negative ones too, so a book outside 1 to 15 is still read;
        // bookFigures leaves it out later.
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
        // These two flags do not cause a row to be skipped: any nonzero number is true, while NULL
        // or a text that is no number reads as 0 and so as false.
        a.drill = sqlite3_column_int(statement, 9) != 0;
        a.ended = sqlite3_column_int(statement, 10) != 0;
        history.attempts.append(std::move(a));
    }
    // Any code other than another row ends the loop, and only SQLITE_DONE means that all rows were
    // seen. Anything else throws, so no half-read history is returned.
    if (rc != SQLITE_DONE) failRead(file, QString::fromUtf8(sqlite3_errmsg(engine)));
    return history;
}

bool reachedMate(const Attempt& a)
{
    return a.ended && a.result != QLatin1String(kResultLeft);
}

// Takes its own copy because it sorts. For 10, 20, 30 and 50 the middle pair gives 25; both are
// made double before they are added, so large times cannot overflow. No values give 0.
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
    // One attempt that reached mate is enough, and later attempts that were left do not take it
    // back.
    bool done = false;
    bool missed = false;
    bool shown = false;
    // Says nothing about being done: a test that was opened once and left without a mistake is
    // clean too. Counts of clean tests therefore check `done` first.
    bool clean() const { return !missed && !shown; }
    QString result() const
    {
        // Shown outranks missed, so a test missed in one attempt and shown in another is reported
        // as shown.
        return QString::fromLatin1(shown ? kResultShown : missed ? kResultMissed : kResultClean);
    }
};

// A cycle's training attempts, test by test in book and test order.
struct CycleTests {
    qint64 tenths = 0;
    // Keyed by book and then test number. The lists built by walking this map get their book and
    // test order from it and are not sorted again.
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
        // Drills are passed over before the lookup below, which creates what it does not find. A
        // cycle with nothing but drills thus has no entry at all.
        if (a.drill) continue;
        CycleTests& cycle = cycles[a.cycle];
        cycle.tenths += a.tenths;
        TestInCycle& test = cycle.tests[{a.book, a.puzzle}];
        // Time adds up over all attempts. A test left after 120 tenths with one wrong square, then
        // solved without fault in 80, ends with 200 tenths, done and missed: it counts among the
        // done tests but not among the clean ones.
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
    // 0 stands for no cycle, as real numbers start at 1. It has no entry in `byCycle` for a
    // history read by readFrom, so reviewOf then returns an empty review.
    int reviewed = 0;
    for (const CycleRow& cycle : history.cycles) {
        // The rows ascend by number, so the last one to pass the test wins, and that is the
        // latest.
        if (cycle.finished.isValid() && worked(byCycle, cycle.cycle)) reviewed = cycle.cycle;
    }
    if (reviewed == 0 && !history.cycles.isEmpty() && worked(byCycle, history.cycles.back().cycle))
        reviewed = history.cycles.back().cycle;
    return reviewed;
}

QVector<BookFigures> bookFigures(const std::map<int, CycleTests>& byCycle, int cycle)
{
    // Every book gets its entry, with zeros where nothing was trained, so the result can be
    // indexed by book number minus 1.
    QVector<BookFigures> books(kBooksInHistory);
    for (int i = 0; i < kBooksInHistory; ++i) books[i].book = i + 1;
    const auto found = byCycle.find(cycle);
    if (found == byCycle.end()) return books;
    for (const auto& [number, test] : found->second.tests) {
        // Attempts are read with any book number, and one outside this range would index past the
        // vector.
        if (number.first < 1 || number.first > kBooksInHistory) continue;
        BookFigures& figures = books[number.first - 1];
        // Time is added before the `done` check, so tests not yet solved count in a book's time
        // but not in its done or clean figures.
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
    // The two lists overlap: a test that was missed and later solved stands in both, and one
    // missed but never solved stands only here.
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
    // Counts calendar dates and not spans of 24 hours, with both ends included: the same day gives
    // 1, and 23:50 to 00:10 the next day gives 2.
    const qint64 days = from.toLocalTime().date().daysTo(to.toLocalTime().date());
    // A clock set back puts the end before the start: the cycle still ran
    // on the day it started.
    return static_cast<int>(std::clamp<qint64>(days + 1, 1, std::numeric_limits<int>::max()));
}

}  // namespace

// The key is the first 16 hex digits, or 64 bits, of the SHA-1 of board and moves joined by a bar.
// It is stored with each attempt, so any change to the trimming, the separator or the length would
// stop new keys from matching those already in a database.
QString puzzleKey(const QString& board, const QString& moves)
{
    const QByteArray text = (board.trimmed() + u'|' + moves.trimmed()).toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(16));
}

// For four-digit years this gives the 20 characters that the quick path of parseTime expects, and
// that sort as text in order of time. Fractions of a second are dropped.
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

// Leaves the running cycle's number in cycle_, after checking the tables, making them if both are
// absent and starting a cycle if none is open. The number is read from the database on each call,
// so cycle_ is only good right after one.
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
    // Cycle numbers are whole numbers from 1 up; a file that holds others
    // (written by hand, or damaged) gets no cycle written on a wrong number.
    const auto cycleNumber = [this](const QVariant& value) {
        bool number = false;
        const qint64 cycle = value.toLongLong(&number);
        // The limit is one tighter than in readFrom, because the caller may add 1 to this number
        // and the sum must still fit an int.
        if (!number || value.typeId() == QMetaType::Double || cycle < 1 ||
            cycle >= std::numeric_limits<int>::max())
            failHistory(QStringLiteral("its table Cycles holds the cycle number %1, which no "
                                       "cycle of Quorvane has")
                            .arg(value.toString()));
        return static_cast<int>(cycle);
    };
    // One row holds the highest unfinished cycle and the highest of all. With 1 and 2 finished and
    // 3 open it gives 3 and 3, so 3 goes on; once 3 is closed it gives NULL and 3, and 4 is
    // started. An empty table gives two NULLs, hence cycle 1.
    Query running(db);
    if (!running.query.exec(QStringLiteral(
            "SELECT (SELECT MAX(Cycle) FROM Cycles WHERE Finished IS NULL), MAX(Cycle) FROM "
            "Cycles")) ||
        !running.query.next())
        failHistory(engineText(running.query.lastError()));
    const QVariant open = running.query.value(0);
    const QVariant last = running.query.value(1);
    // Both values are already copied out, so the read can be ended before the same table is
    // written to.
    running.query.finish();
    if (!open.isNull()) {
        cycle_ = cycleNumber(open);
        return;
    }
    const int next = last.isNull() ? 1 : cycleNumber(last) + 1;
    // The first write of a collection starts its first cycle.
    Query start(db);
    // Finished is not named and so stays NULL, which is what marks the cycle as running.
    start.query.prepare(QStringLiteral("INSERT INTO Cycles (Cycle, Started) VALUES (?, ?)"));
    start.query.addBindValue(next);
    start.query.addBindValue(historyTime(now));
    if (!start.query.exec()) failHistory(engineText(start.query.lastError()));
    cycle_ = next;
}

// Goes around inTransaction, so damage to the history reaches the caller here as HistoryDamaged
// and onDamaged is not told.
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
        // The values are bound by position and must stand in the order of the columns named above.
        // The flags go in as 1 and 0 because their columns are INTEGER.
        for (const QVariant& value :
             {QVariant(attempt.cycle), QVariant(attempt.book), QVariant(attempt.puzzle),
              QVariant(attempt.key), QVariant(historyTime(attempt.started)),
              QVariant(attempt.tenths), QVariant(attempt.result), QVariant(attempt.wrong),
              QVariant(attempt.drill ? 1 : 0), QVariant(attempt.ended ? 1 : 0)})
            write.query.addBindValue(value);
    } else {
        // Only what changes while an attempt goes on is rewritten. Cycle, book, puzzle, key, start
        // and drill flag keep the values of the first write, whatever `attempt` holds by now.
        write.query.prepare(QStringLiteral(
            "UPDATE Attempts SET Tenths = ?, Result = ?, Wrong = ?, Ended = ? WHERE Id = ?"));
        for (const QVariant& value :
             {QVariant(attempt.tenths), QVariant(attempt.result), QVariant(attempt.wrong),
              QVariant(attempt.ended ? 1 : 0), QVariant(attempt.id)})
            write.query.addBindValue(value);
    }
    if (!write.query.exec()) failHistory(engineText(write.query.lastError()));
    // Id is the table's INTEGER PRIMARY KEY and so the row id that the insert reports. It is set
    // before the transaction has ended, which is why writeWithMarks must be able to put it back.
    if (attempt.id == 0) attempt.id = write.query.lastInsertId().toLongLong();
}

// `marks` can run twice in one call, first together with the history and then alone after damage
// was found, so it must be fit to be repeated. `history` and `undo` must be set, while `marks` may
// be empty.
void HistoryWriter::inTransaction(const std::function<void()>& marks,
                                  const std::function<void()>& history,
                                  const std::function<void()>& undo)
{
    QString report;
    // Damage is remembered by file name. When the connection has moved to another file the note is
    // dropped and the history is tried again; for the same file the block is skipped and only the
    // marks are written.
    if (damagedFile_.isEmpty() || damagedFile_ != connection_.fileName()) {
        damagedFile_.clear();
        try {
            connection_.write([&] {
                if (marks) marks();
                history();
            });
            return;
        } catch (const HistoryDamaged& damage) {
            // Memory is put back before anything else, since the row that gave the attempt its
            // number did not last.
            undo();
            damagedFile_ = connection_.fileName();
            report = damage.message() +
                     QStringLiteral(
                         ".\nYour marks are kept; attempts are not recorded while the history "
                         "is damaged. To record them again, close Quorvane and rename or "
                         "remove the tables Attempts and Cycles of %1 (with sqlite3, say).")
                         .arg(shortName(connection_.fileName()));
        } catch (...) {
            // Any other failure, such as one in the marks themselves, is no reason to write the
            // marks alone: the caller gets it unchanged.
            undo();
            throw;
        }
    }
    // The marks still count: they are written by themselves, then the
    // damage is told.
    if (marks) connection_.write(marks);
    // `report` is filled only in the call that found the damage, so later calls for the same file
    // stay silent. It is told after the marks are written, because its text says that they are
    // kept.
    if (!report.isEmpty() && onDamaged) onDamaged(report);
}

void HistoryWriter::writeWithMarks(Attempt& attempt, const std::function<void()>& marks)
{
    // Taken before the transaction, as ensureTables and writeAttempt may fill in both fields and
    // then see the write undone. An id left standing would turn the next write into an UPDATE of a
    // row that does not exist.
    const qint64 idBefore = attempt.id;
    const int cycleBefore = attempt.cycle;
    inTransaction(
        marks,
        [this, &attempt] {
            // If this write has to start a cycle, the cycle begins when the attempt did and not
            // when it was saved, so the attempt does not fall before its own cycle.
            ensureTables(attempt.started.isValid() ? attempt.started
                                                   : QDateTime::currentDateTimeUtc());
            // Only an attempt without a cycle gets the running one. One that was first written
            // before a Reset keeps its old cycle when it is written again afterwards.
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
    // The undo is empty because only cycle_ changes in memory, and ensureTables reads that anew
    // before each use.
    inTransaction(
        marks,
        [this, &now] {
            // Finds the cycle to close, and makes one when there is none. A Reset on a database
            // without history thus leaves cycle 1 finished and cycle 2 running; as nothing was
            // worked in cycle 1, the comparisons pass it over.
            ensureTables(now);
            Query close(connection_.database());
            close.query.prepare(QStringLiteral("UPDATE Cycles SET Finished = ? WHERE Cycle = ?"));
            close.query.addBindValue(historyTime(now));
            close.query.addBindValue(cycle_);
            if (!close.query.exec()) failHistory(engineText(close.query.lastError()));
            // The second call finds the cycle just closed no longer open and starts the one after
            // it, with the same moment as its start.
            ensureTables(now);
        },
        [] {});
}

// --- Reading -------------------------------------------------------------------

History readHistory(Connection& connection)
{
    // A closed connection is an error and not an empty history, which would look like a collection
    // never trained.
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
    // Qt keeps connections by name for the whole program, so a fresh UUID keeps this one from
    // replacing another that is open.
    const QString name = QUuid::createUuid().toString();
    // Declared before the block that holds `db`, so it runs after that object is gone, also when
    // an exception is thrown. Qt warns when a connection is removed while a QSqlDatabase still
    // refers to it.
    struct Remover {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{name};
    History history;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // The path becomes part of a URI, where a "?", "#" or "%" in a folder name would be taken
        // as syntax. Slashes stay as they are, so that the path keeps its parts.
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

namespace {

// Gives one entry per cycle row, in the same order, also for cycles without attempts. It needs the
// rows in ascending order, since each cycle is compared with one already in `result`.
QVector<CycleFigures> figuresOf(const History& history, const std::map<int, CycleTests>& byCycle,
                                const QDateTime& now)
{
    QVector<CycleFigures> result;
    result.reserve(history.cycles.size());
    // An index into `result` and not a cycle number; -1 means none yet.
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
            // The total covers all the cycle's training time, while the median and the clean share
            // below look only at done tests. The total can therefore be more than the done tests'
            // times added up.
            figures.totalTenths = found->second.tenths;
            figures.testsDone = static_cast<int>(times.size());
            if (!times.isEmpty()) figures.cleanPercent = 100.0 * clean / double(times.size());
            figures.medianSeconds = median(times) / 10.0;
            // A cycle of 3600 tenths after one of 6000 gives 100 * (3600 - 6000) / 6000 = -40. An
            // earlier total of 0 leaves the change unset, as there is nothing to divide by.
            const qint64 before = compared >= 0 ? result[compared].totalTenths : 0;
            if (found->second.worked() && before > 0)
                figures.changePercent =
                    100.0 * double(figures.totalTenths - before) / double(before);
        }
        result.append(figures);
        // Moved on only after the cycle's own figures are made, so that no cycle is compared with
        // itself. If cycle 2 was merely looked at, cycle 3 is still compared with cycle 1.
        if (found != byCycle.end() && found->second.worked()) compared = result.size() - 1;
    }
    return result;
}

}  // namespace

QVector<CycleFigures> cycleFigures(const History& history, const QDateTime& now)
{
    return figuresOf(history, testsByCycle(history), now);
}

// The attempts are gathered by test once, and every figure below is taken from that one map, so
// the parts of the result agree with each other.
Statistics statistics(const History& history, const QDateTime& now, int slowestCount)
{
    Statistics s;
    s.skipped = history.skipped;
    const std::map<int, CycleTests> byCycle = testsByCycle(history);
    s.cycles = figuresOf(history, byCycle, now);
    if (!history.cycles.isEmpty()) {
        s.currentCycle = history.cycles.back().cycle;
        // Starts at the row before the last and needs a signed index: with a single cycle it
        // begins at -1 and the loop does not run, which leaves previousCycle at 0.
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
    // The done tests arrive in book and test order, and a stable sort keeps that order among equal
    // times.
    std::stable_sort(s.slowest.begin(), s.slowest.end(),
                     [](const TestFigure& a, const TestFigure& b) { return a.tenths > b.tenths; });
    // A negative count is treated as 0 and gives an empty list.
    if (s.slowest.size() > slowestCount) s.slowest.resize(std::max(0, slowestCount));
    return s;
}

QVector<TestFigure> drillQueue(const History& history)
{
    const std::map<int, CycleTests> byCycle = testsByCycle(history);
    const Review review = reviewOf(byCycle, reviewedCycleOf(history, byCycle));
    // The limit itself is not over it: with a median of 150 tenths, a test of 300 stays out and
    // one of 301 is drilled. Each time is the test's sum over the whole cycle, so several slow
    // attempts add up.
    const double limit = 2 * review.medianTenths;
    // The map gives the book and test order and keeps a test that was both missed and slow from
    // being queued twice; emplace leaves an entry that is already there alone.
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
    // Rounded before it is split, so 59.6 becomes 60 and then "1:00"; rounding the seconds by
    // themselves would give "0:60". 3725 splits into 1, 2 and 5, written "1:02:05".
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
    // One width for each column, in the order in which cycleLineHeader and cycleLine pass their
    // cells; a column added there needs its width here. A cell that is wider is not cut but pushes
    // the rest of its line to the right.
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

// The cells must stand in the order of cycleLineHeader. Figures that do not exist show as "-", so
// they cannot be mistaken for 0, and the change has its sign written out, as in "+12.5" or
// "-40.0".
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
    // The inner quotes are doubled before the outer ones are put on; the other way round the outer
    // ones would be doubled as well.
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Works in whole numbers, so nothing is lost to rounding: 125 gives "12.5". The sign is written
// apart because -5 has a whole part of 0, which would lose it: "-0.5".
QString tenthsText(qint64 tenths)
{
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    // The magnitude as unsigned, so the lowest number has one too.
    const quint64 magnitude = tenths < 0 ? 0 - static_cast<quint64>(tenths) : quint64(tenths);
    return sign + QString::number(magnitude / 10) + u'.' + QString::number(magnitude % 10);
}

// The order follows kAttemptCsvHeader, with the time in seconds. No attempt is filtered out here:
// whether it is finished is for the caller to check, as `ended` is not among the fields.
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
