// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The figures of the attempt history, on a small fixture history of three
// cycles: per cycle, per book, the reviewed cycle's slowest and missed
// tests, the drill's queue, and quorvane-history's two outputs, which must
// leave the file as it was.

#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>
#include <limits>

#include "store/history.h"
#include "store/historyreader.h"
#include "store/historywriter.h"
#include "support/process.h"
#include "support/testdb.h"
#include "training/fsrs.h"
#include "training/historyfigures.h"
#include "training/historytext.h"
#include "training/preferences.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Fixture attempts and cycles are written as plain SQL rows into a scratch database, read back
// through readHistoryFile, and the figures computed from them are compared with values worked out
// by hand. Most tests call cycleFigures, statistics or drillQueue directly on the history read;
// the export tests start the built quorvane-history as a separate process and compare its printed
// lines. The database has to be written in full before it is read or the tool is started. The
// fixed rows and the fixed clock kNow are shared, so a change to either moves the expected numbers
// of several tests at once.
struct FixtureAttempt {
    int cycle, book, puzzle;
    const char* started;
    int tenths;
    const char* result;
    int wrong, drill, ended;
};

// Cycle 1: four tests to mate (median 50.0 s, test 1/5 over twice that),
// one left, one cut short by a crash, one drill. Cycle 2: two tests, one
// missed. Cycle 3 runs.
const FixtureAttempt kAttempts[] = {
    {1, 1, 1, "2026-01-01T10:00:00Z", 300, "clean", 0, 0, 1},
    {1, 1, 2, "2026-01-01T10:01:00Z", 600, "missed", 2, 0, 1},
    {1, 1, 3, "2026-01-01T10:02:00Z", 400, "shown", 0, 0, 1},
    {1, 1, 4, "2026-01-02T09:00:00Z", 50, "left", 0, 0, 1},
    {1, 1, 5, "2026-01-02T09:01:00Z", 2000, "clean", 0, 0, 1},
    {1, 1, 6, "2026-01-02T09:05:00Z", 12, "missed", 1, 0, 0},
    {1, 1, 2, "2026-01-03T09:00:00Z", 100, "clean", 0, 1, 1},
    {2, 1, 1, "2026-01-03T13:00:00Z", 200, "clean", 0, 0, 1},
    {2, 1, 2, "2026-01-03T13:01:00Z", 300, "missed", 1, 0, 1},
    {3, 2, 1, "2026-01-04T09:00:00Z", 100, "missed", 1, 0, 1},
};

// Adds one attempt of the fixture to the history open in db.
bool insertAttempt(SqlFile& db, const FixtureAttempt& a)
{
    return db.exec(QStringLiteral("INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, "
                                  "Tenths, Result, Wrong, Drill, Ended) "
                                  "VALUES (?, ?, ?, 'k', ?, ?, ?, ?, ?, ?)"),
                   {a.cycle, a.book, a.puzzle, QString::fromLatin1(a.started), a.tenths,
                    QString::fromLatin1(a.result), a.wrong, a.drill, a.ended});
}

void writeHistory(const QString& path, bool finishedCycles = true)
{
    writeDatabase(path, fullBooks(2, QStringLiteral("x")));
    SqlFile db(path);
    QVERIFY(db.exec(QString::fromLatin1(kCreateAttemptsTable)));
    QVERIFY(db.exec(QString::fromLatin1(kCreateCyclesTable)));
    if (finishedCycles) {
        QVERIFY(db.exec(QStringLiteral(
            "INSERT INTO Cycles VALUES (1, '2026-01-01T10:00:00Z', '2026-01-03T12:00:00Z'), "
            "(2, '2026-01-03T12:00:00Z', '2026-01-04T08:00:00Z'), "
            "(3, '2026-01-04T08:00:00Z', NULL)")));
    } else {
        QVERIFY(
            db.exec(QStringLiteral("INSERT INTO Cycles VALUES (1, '2026-01-01T10:00:00Z', NULL)")));
    }
    for (const FixtureAttempt& a : kAttempts) {
        if (!finishedCycles && a.cycle > 1) continue;
        QVERIFY2(insertAttempt(db, a), qPrintable(db.error()));
    }
}

// Stands in for today wherever a cycle has no end: cycle 3 began on 4 January, so at this moment
// it has lasted two calendar days.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-01-05T00:00:00Z"), Qt::ISODate);

// Writes a list as "book/puzzle" separated by spaces, for example "1/2 1/1", so one string
// comparison checks members, order and length together. An empty list gives an empty string.
QString tests(const QVector<TestFigure>& list)
{
    QStringList out;
    for (const TestFigure& t : list) out << QStringLiteral("%1/%2").arg(t.book).arg(t.puzzle);
    return out.join(u' ');
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The output is kept twice: as raw bytes, where line endings can be checked, and as lines with the
// endings removed. An exit code still at -1 means the tool did not finish.
struct ToolRun {
    QByteArray output;
    QStringList lines;
    int exitCode = -1;
    QString errors;
};

ToolRun runTool(const QStringList& args, const QString& folder)
{
    const ProcessRun tool =
        runProcess(QStringLiteral(QUORVANE_BINARY_DIR "/tools/quorvane-history"), args,
                   ProcessSetup().inFolder(folder).within(30000));
    ToolRun run;
    if (!tool.finished) return run;
    run.exitCode = tool.exitCode;
    run.output = tool.output;
    run.lines = tool.out.split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : run.lines) {
        if (line.endsWith(u'\r')) line.chop(1);
    }
    run.errors = tool.err;
    return run;
}

}  // namespace

class TestHistoryFigures : public QObject {
    Q_OBJECT
private slots:
    void cycleFiguresOfTheFixture_data();
    void cycleFiguresOfTheFixture();
    void booksAndReviewedTests();
    void drillQueueOfTheReviewedCycle();
    void testsThatComeRoundCountOnce();
    void emptyCyclesAreNeitherReviewedNorCompared();
    void hostileValuesAreSkippedOrRefused();
    void daysAreThePlayersOwn();
    void csvKeepsEveryFieldInItsPlace();
    void noHistoryReadsEmpty();
    void exportPrintsCyclesAndAttemptsWithoutWriting();
    void dueListsReviewedTestsWithTotals();
};

void TestHistoryFigures::cycleFiguresOfTheFixture_data()
{
    // Column names and types must agree with the QFETCH lines of the test, since Qt looks the
    // values up by name at run time.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("done");
    QTest::addColumn<double>("clean");
    // For cycle 1 this is 300 + 600 + 400 + 50 + 2000 + 12 = 3362 tenths; the drill's 100 is not
    // in it.
    QTest::addColumn<int>("tenths");
    // In seconds, over the tests done. Cycle 1 sorts to 300, 400, 600 and 2000 tenths, and the
    // mean of the middle two is 500, or 50.0 s.
    QTest::addColumn<double>("median");
    QTest::addColumn<double>("change");  // NaN: none
    // Left and cut-short attempts count in the time, not in the tests done;
    // the drill counts in nothing.
    QTest::newRow("cycle 1") << 0 << true << 3 << 4 << 50.0 << 3362 << 50.0 << qQNaN();
    // One of two tests is clean, and 200 and 300 tenths give a median of 25.0 s. The change
    // compares total times, 500 against 3362 tenths, about -85.1 percent.
    QTest::newRow("cycle 2") << 1 << true << 2 << 2 << 50.0 << 500 << 25.0
                             << 100.0 * (500 - 3362) / 3362;
    // The days run from 4 January to kNow. The time of 100 tenths against cycle 2's 500 gives -80
    // percent, and a single missed test gives 0.0 clean, which is a value and not the absence of
    // one.
    QTest::newRow("cycle 3 running") << 2 << false << 2 << 1 << 0.0 << 100 << 10.0 << -80.0;
}

void TestHistoryFigures::cycleFiguresOfTheFixture()
{
    QFETCH(int, index);
    QFETCH(bool, finished);
    QFETCH(int, days);
    QFETCH(int, done);
    QFETCH(double, clean);
    QFETCH(int, tenths);
    QFETCH(double, median);
    QFETCH(double, change);
    ScratchDir dir;
    writeHistory(dir.file(QStringLiteral("Quorbase.mdb")));
    const QVector<CycleFigures> cycles =
        cycleFigures(readHistoryFile(dir.file(QStringLiteral("Quorbase.mdb"))), kNow);
    QCOMPARE(cycles.size(), 3);
    const CycleFigures& c = cycles[index];
    QCOMPARE(c.cycle, index + 1);
    QCOMPARE(c.finished.isValid(), finished);
    QCOMPARE(c.calendarDays, days);
    QCOMPARE(c.testsDone, done);
    // A missing percentage turns into -1, which no row expects, so it cannot pass for 0.0.
    QCOMPARE(c.cleanPercent.value_or(-1), clean);
    QCOMPARE(c.totalTenths, qint64(tenths));
    QCOMPARE(c.medianSeconds, median);
    // Whether there is a comparison at all is checked first; the NaN of the first cycle's row
    // never reaches the subtraction below.
    QCOMPARE(c.changePercent.has_value(), !qIsNaN(change));
    if (c.changePercent) QVERIFY(qAbs(*c.changePercent - change) < 1e-9);
}

void TestHistoryFigures::booksAndReviewedTests()
{
    ScratchDir dir;
    writeHistory(dir.file(QStringLiteral("Quorbase.mdb")));
    const Statistics s =
        statistics(readHistoryFile(dir.file(QStringLiteral("Quorbase.mdb"))), kNow);
    QCOMPARE(s.currentCycle, 3);
    QCOMPARE(s.previousCycle, 2);
    // There is an entry for every book, also for those without attempts, and the index is the book
    // number less one: entry 1 is book 2, the only one played in cycle 3.
    QCOMPARE(s.currentBooks.size(), 15);
    QCOMPARE(s.currentBooks[1].done, 1);
    QCOMPARE(s.currentBooks[1].clean, 0);
    QCOMPARE(s.currentBooks[0].done, 0);
    QCOMPARE(s.previousBooks[0].done, 2);
    QCOMPARE(s.previousBooks[0].clean, 1);
    QCOMPARE(s.previousBooks[0].tenths, qint64(500));
    // The last finished cycle is reviewed, not the running one.
    QCOMPARE(s.reviewedCycle, 2);
    // Slowest first: 1/2 took 30.0 s and 1/1 took 20.0 s.
    QCOMPARE(tests(s.slowest), QStringLiteral("1/2 1/1"));
    QCOMPARE(tests(s.missed), QStringLiteral("1/2"));
    // The third argument limits the length of the list, and the slowest test is the one kept.
    QCOMPARE(
        tests(
            statistics(readHistoryFile(dir.file(QStringLiteral("Quorbase.mdb"))), kNow, 1).slowest),
        QStringLiteral("1/2"));
}

void TestHistoryFigures::drillQueueOfTheReviewedCycle()
{
    ScratchDir dir;
    writeHistory(dir.file(QStringLiteral("Quorbase.mdb")));
    // Only 1/2 was missed in cycle 2. Its 30.0 s would not have put it here, being under twice the
    // median of 25.0 s.
    QCOMPARE(tests(drillQueue(readHistoryFile(dir.file(QStringLiteral("Quorbase.mdb"))))),
             QStringLiteral("1/2"));

    // With no finished cycle the running one is drilled: the missed (also
    // the one whose attempt a crash cut short), the shown and the one over
    // twice the median, never the one only left.
    ScratchDir first;
    writeHistory(first.file(QStringLiteral("Quorbase.mdb")), false);
    // The limit is twice 50.0 s, so 1/5 enters with 200.0 s though it was solved cleanly. The
    // clean drill of 1/2 does not take it off the queue.
    QCOMPARE(tests(drillQueue(readHistoryFile(first.file(QStringLiteral("Quorbase.mdb"))))),
             QStringLiteral("1/2 1/3 1/5 1/6"));
}

namespace {

// A history of the given attempts and cycles (Cycle, Started, Finished).
void writeRows(const QString& path, const QVector<FixtureAttempt>& rows, const QString& cycles)
{
    writeDatabase(path, fullBooks(2, QStringLiteral("x")));
    SqlFile db(path);
    QVERIFY(db.exec(QString::fromLatin1(kCreateAttemptsTable)));
    QVERIFY(db.exec(QString::fromLatin1(kCreateCyclesTable)));
    QVERIFY2(db.exec(QStringLiteral("INSERT INTO Cycles VALUES ") + cycles),
             qPrintable(db.error()));
    for (const FixtureAttempt& a : rows) QVERIFY2(insertAttempt(db, a), qPrintable(db.error()));
}

}  // namespace

void TestHistoryFigures::testsThatComeRoundCountOnce()
{
    // Book 1 of ten tests: 1/1 missed, left through the grid, then solved
    // cleanly; 1/2 came round again after the book's end and was solved
    // twice. Ten tests done, nine clean.
    QVector<FixtureAttempt> rows;
    // Left, but with one wrong move. That makes the test count as done and missed, unlike 1/4 of
    // the shared fixture, which was left without a wrong move and does not count.
    rows.append({1, 1, 1, "2026-01-01T10:00:00Z", 40, "left", 1, 0, 1});
    rows.append({1, 1, 1, "2026-01-01T10:01:00Z", 30, "clean", 0, 0, 1});
    for (int puzzle = 2; puzzle <= 10; ++puzzle)
        rows.append({1, 1, puzzle, "2026-01-01T10:02:00Z", 100, "clean", 0, 0, 1});
    // A second clean solution adds its 20 tenths to the cycle's time and nothing to the tests
    // done.
    rows.append({1, 1, 2, "2026-01-01T10:30:00Z", 20, "clean", 0, 0, 1});
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("Quorbase.mdb"));
    writeRows(file, rows, QStringLiteral("(1, '2026-01-01T10:00:00Z', NULL)"));
    const History history = readHistoryFile(file);
    const Statistics s = statistics(history, kNow);
    QCOMPARE(s.cycles.size(), 1);
    QCOMPARE(s.cycles[0].testsDone, 10);
    QCOMPARE(s.cycles[0].cleanPercent.value_or(-1), 90.0);
    // Every attempt counts in the time, repeats included: 40 + 30 + 9 * 100 + 20 = 990 tenths.
    QCOMPARE(s.cycles[0].totalTenths, qint64(40 + 30 + 900 + 20));
    QCOMPARE(s.currentBooks[0].done, 10);
    QCOMPARE(s.currentBooks[0].clean, 9);
    QCOMPARE(tests(s.missed), QStringLiteral("1/1"));
    // The figure carries the verdict on the test, not the "left" stored in the row.
    QCOMPARE(s.missed[0].result, QStringLiteral("missed"));
    QCOMPARE(tests(drillQueue(history)), QStringLiteral("1/1"));
}

void TestHistoryFigures::emptyCyclesAreNeitherReviewedNorCompared()
{
    // Cycle 1 missed 1/3; Reset twice left cycle 2 empty and cycle 3 runs
    // with nothing yet.
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("Quorbase.mdb"));
    writeRows(file,
              {{1, 1, 1, "2026-01-01T10:00:00Z", 100, "clean", 0, 0, 1},
               {1, 1, 3, "2026-01-01T10:05:00Z", 100, "missed", 1, 0, 1}},
              QStringLiteral("(1, '2026-01-01T10:00:00Z', '2026-01-02T10:00:00Z'), "
                             "(2, '2026-01-02T10:00:00Z', '2026-01-02T10:00:05Z'), "
                             "(3, '2026-01-02T10:00:05Z', NULL)"));
    const History history = readHistoryFile(file);
    // Cycle 2 is the last finished one but has no attempts, and cycle 3 has none either, so the
    // queue goes back to cycle 1.
    QCOMPARE(tests(drillQueue(history)), QStringLiteral("1/3"));
    const Statistics s = statistics(history, kNow);
    QCOMPARE(s.reviewedCycle, 1);
    QCOMPARE(s.currentCycle, 3);
    QCOMPARE(s.previousCycle, 1);
    // Indexes 1 and 2 are cycles 2 and 3. With no tests done they have no percentages, rather than
    // zeros, and both name cycle 1 as the one to compare with: cycle 3 passes over the empty cycle
    // 2.
    for (int i : {1, 2}) {
        QVERIFY(!s.cycles[i].cleanPercent);
        QVERIFY(!s.cycles[i].changePercent);
        QCOMPARE(s.cycles[i].comparedCycle, 1);
    }
}

void TestHistoryFigures::hostileValuesAreSkippedOrRefused()
{
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("Quorbase.mdb"));
    // Three attempts of the longest time a row can hold add up beyond an
    // int; a negative time, a negative count and a cycle number beyond any
    // int are left out, and the clock was set back before cycle 1 ended.
    writeRows(file,
              {{1, 1, 1, "2026-01-01T10:00:00Z", 2147483647, "clean", 0, 0, 1},
               {1, 1, 2, "2026-01-01T10:01:00Z", 2147483647, "clean", 0, 0, 1},
               {1, 1, 3, "2026-01-01T10:02:00Z", 2147483647, "missed", 1, 0, 1},
               {1, 1, 4, "2026-01-01T10:03:00Z", -15, "clean", 0, 0, 1},
               {1, 1, 5, "2026-01-01T10:04:00Z", 10, "clean", -3, 0, 1}},
              QStringLiteral("(1, '2026-01-05T10:00:00Z', '2026-01-01T10:00:00Z'), "
                             "(9223372036854775807, '2026-01-06T10:00:00Z', NULL)"));
    SqlFile(file).exec(QStringLiteral(
        "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, "
        "Wrong, Drill, Ended) VALUES (4294967297, 1, 6, 'k', '2026-01-06T10:00:00Z', 10, "
        "'clean', 0, 0, 1)"));
    const History history = readHistoryFile(file);
    QCOMPARE(history.skipped, 4);
    const QVector<CycleFigures> cycles = cycleFigures(history, kNow);
    QCOMPARE(cycles.size(), 1);
    QCOMPARE(cycles[0].totalTenths, 3 * qint64(2147483647));
    QCOMPARE(cycles[0].testsDone, 3);
    QCOMPARE(cycles[0].medianSeconds, 214748364.7);
    QCOMPARE(cycles[0].calendarDays, 1);
    QCOMPARE(durationText(double(cycles[0].totalTenths) / 10), QStringLiteral("178956:58:14"));

    // Writing into that history refuses the cycle number it cannot follow,
    // and the marks are written all the same.
    Connection connection;
    connection.open(connectionStringFor(file));
    HistoryWriter writer(connection);
    QStringList told;
    writer.onDamaged = [&told](const QString& message) { told << message; };
    writer.startNextCycle(kNow, [&connection] {
        connection.execute(QStringLiteral("UPDATE Games SET Status = 'X'"));
    });
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains(QStringLiteral("cycle number 9223372036854775807")),
             qPrintable(told[0]));
    connection.close();
    QCOMPARE(storedStatus(file, 1, 1), QStringLiteral("X"));
    QCOMPARE(readHistoryFile(file).cycles.size(), 1);
}

void TestHistoryFigures::daysAreThePlayersOwn()
{
    const test::ScopedTimeZone newYork("America/New_York");
    // 22:00 on 1 January in New York to 08:00 the next morning: two of the
    // player's days, one in UTC.
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("Quorbase.mdb"));
    writeRows(file, {{1, 1, 1, "2026-01-02T03:00:00Z", 100, "clean", 0, 0, 1}},
              QStringLiteral("(1, '2026-01-02T03:00:00Z', '2026-01-02T13:00:00Z')"));
    const QVector<CycleFigures> cycles = cycleFigures(readHistoryFile(file), kNow);
    QCOMPARE(cycles[0].calendarDays, 2);
    const QStringList cells = cycleLine(cycles[0]).split(u' ', Qt::SkipEmptyParts);
    QCOMPARE(cells.mid(1, 3), (QStringList{"2026-01-01", "2026-01-02", "2"}));
    // The export's attempts keep UTC.
    const ToolRun csv = runTool({QStringLiteral("--csv"), dir.path()}, dir.path());
    QCOMPARE(csv.lines.value(1), QStringLiteral("1,1,1,2026-01-02T03:00:00Z,10.0,clean,0,0"));
}

void TestHistoryFigures::csvKeepsEveryFieldInItsPlace()
{
    // RFC 4180: fields that hold a comma, a quote or a line break are
    // quoted with their quotes doubled; records end with CR LF.
    Attempt a;
    // The attempt is filled in by hand, since a negative time like the one below is skipped when a
    // history is read.
    a.cycle = 2;
    a.book = 3;
    a.puzzle = 4;
    a.started = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    a.tenths = -15;
    // The %1 has to come out as it went in; a line put together with successive arg() calls would
    // take it for a placeholder.
    a.result = QStringLiteral("a,\"b\"%1\nc");
    a.wrong = 1;
    QCOMPARE(attemptCsvLine(a),
             QStringLiteral("2,3,4,2026-01-01T10:00:00Z,-1.5,\"a,\"\"b\"\"%1\nc\",1,0"));
    // The smallest int has no positive counterpart in int, so printing it by first turning the
    // sign round would overflow.
    a.tenths = std::numeric_limits<int>::min();
    a.result = QStringLiteral("clean");
    QCOMPARE(attemptCsvLine(a).section(u',', 4, 4), QStringLiteral("-214748364.8"));

    ScratchDir dir;
    writeHistory(dir.file(QStringLiteral("Quorbase.mdb")));
    const ToolRun csv = runTool({QStringLiteral("--csv"), dir.path()}, dir.path());
    QVERIFY(csv.output.startsWith("cycle,book,test,started,seconds,result,wrong,drill\r\n"));
    // The header and nine of the fixture's ten attempts; the one cut short by the crash is not
    // exported. Counted in the raw bytes, because lines has lost its CRs.
    QCOMPARE(csv.output.count("\r\n"), 10);
}

void TestHistoryFigures::noHistoryReadsEmpty()
{
    ScratchDir dir;
    writeDatabase(dir.file(QStringLiteral("Quorbase.mdb")), fullBooks(1, QStringLiteral("x")));
    const History history = readHistoryFile(dir.file(QStringLiteral("Quorbase.mdb")));
    QVERIFY(history.cycles.isEmpty());
    QVERIFY(history.attempts.isEmpty());
    QVERIFY(drillQueue(history).isEmpty());

    // A history table without its columns is reported by name.
    SqlFile(dir.file(QStringLiteral("Quorbase.mdb")))
        .exec(QStringLiteral("CREATE TABLE Attempts (Id INTEGER);") +
              QString::fromLatin1(kCreateCyclesTable));
    try {
        readHistoryFile(dir.file(QStringLiteral("Quorbase.mdb")));
        QFAIL("a damaged history was read");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("Quorbase.mdb: ")) &&
                     error.message().contains(QStringLiteral("Attempts has no column Cycle")),
                 qPrintable(error.message()));
    }
}

void TestHistoryFigures::exportPrintsCyclesAndAttemptsWithoutWriting()
{
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("Quorbase.mdb"));
    writeHistory(file);
    const QByteArray before = digest(file);
    // A folder without a database. Started from here, the tool can find the history only through
    // its folder argument.
    ScratchDir elsewhere;

    const ToolRun csv = runTool({QStringLiteral("--csv"), dir.path()}, elsewhere.path());
    QCOMPARE(csv.exitCode, 0);
    const QStringList expected = {
        QStringLiteral("cycle,book,test,started,seconds,result,wrong,drill"),
        QStringLiteral("1,1,1,2026-01-01T10:00:00Z,30.0,clean,0,0"),
        QStringLiteral("1,1,2,2026-01-01T10:01:00Z,60.0,missed,2,0"),
        QStringLiteral("1,1,3,2026-01-01T10:02:00Z,40.0,shown,0,0"),
        QStringLiteral("1,1,4,2026-01-02T09:00:00Z,5.0,left,0,0"),
        QStringLiteral("1,1,5,2026-01-02T09:01:00Z,200.0,clean,0,0"),
        QStringLiteral("1,1,2,2026-01-03T09:00:00Z,10.0,clean,0,1"),
        QStringLiteral("2,1,1,2026-01-03T13:00:00Z,20.0,clean,0,0"),
        QStringLiteral("2,1,2,2026-01-03T13:01:00Z,30.0,missed,1,0"),
        QStringLiteral("3,2,1,2026-01-04T09:00:00Z,10.0,missed,1,0"),
    };
    // The drill is listed, marked by the 1 in its last field, though it counts in none of the
    // cycle figures.
    QCOMPARE(csv.lines, expected);

    // The working directory is the default folder.
    const ToolRun cycles = runTool({}, dir.path());
    QCOMPARE(cycles.exitCode, 0);
    QCOMPARE(cycles.lines.size(), 4);
    const auto cells = [&](int i) { return cycles.lines[i].split(u' ', Qt::SkipEmptyParts); };
    QCOMPARE(cells(0).first(), QStringLiteral("cycle"));
    // 3362 tenths are 336.2 s, printed as 5:36. The dash says there is no earlier cycle to compare
    // with.
    QCOMPARE(cells(1),
             (QStringList{"1", "2026-01-01", "2026-01-03", "3", "4", "50.0", "5:36", "50.0", "-"}));
    QCOMPARE(cells(2), (QStringList{"2", "2026-01-03", "2026-01-04", "2", "2", "50.0", "0:50",
                                    "25.0", "-85.1"}));
    QCOMPARE(cells(3).mid(0, 3), (QStringList{"3", "2026-01-04", "running"}));
    // Cell 3, the day count, is left unchecked: the tool is not given kNow, so for a running cycle
    // the count depends on the day the test runs.
    QCOMPARE(cells(3).mid(4), (QStringList{"1", "0.0", "0:10", "10.0", "-80.0"}));

    QCOMPARE(digest(file), before);
    // SQLite keeps its rollback journal beside the database under this name, so one left here
    // would point to a write.
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));

    const ToolRun missing = runTool({}, elsewhere.path());
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.errors.contains(QStringLiteral("Quorbase.mdb was not found")),
             qPrintable(missing.errors));
    // Exit code 2 marks a wrong option, as distinct from 1 for a database that was not found.
    QCOMPARE(runTool({QStringLiteral("--bogus")}, dir.path()).exitCode, 2);
}

// quorvane-history --due on days counted from today: a clean first solve
// falls due in two days and a miss in one, as the player's own days; the
// retention preference moves them.
void TestHistoryFigures::dueListsReviewedTestsWithTotals()
{
    const QDate today = QDate::currentDate();
    const auto started = [&today](int daysAgo, int hour) {
        return historyTime(
                   QDateTime(today.addDays(-daysAgo), QTime(hour, 0), Qt::LocalTime).toUTC())
            .toLatin1();
    };
    // 1/1 solved cleanly this morning; 1/2 solved three days ago and
    // missed yesterday; 2/3 shown five days ago; 2/4 on the board now.
    const QByteArray times[] = {started(5, 9), started(3, 9), started(1, 9), started(0, 8),
                                started(0, 9)};
    const QVector<FixtureAttempt> rows = {
        {1, 2, 3, times[0].constData(), 100, "shown", 0, 0, 1},
        {1, 1, 2, times[1].constData(), 100, "clean", 0, 0, 1},
        {1, 1, 2, times[2].constData(), 100, "missed", 1, 0, 1},
        {1, 1, 1, times[3].constData(), 100, "clean", 0, 0, 1},
        {1, 2, 4, times[4].constData(), 0, "clean", 0, 0, 0},
    };
    ScratchDir dir;
    writeRows(dir.file(QStringLiteral("Quorbase.mdb")), rows,
              QStringLiteral("(1, '%1', NULL)").arg(QString::fromLatin1(times[0])));
    const QString config = dir.file(QStringLiteral("config"));
    const auto due = [&] {
        const ProcessRun run =
            runProcess(QStringLiteral(QUORVANE_BINARY_DIR "/tools/quorvane-history"),
                       {QStringLiteral("--due"), dir.path()},
                       ProcessSetup().withEnvironment(
                           environmentWith(QStringLiteral("XDG_CONFIG_HOME"), config)));
        return run.exitCode == 0 ? run.out.split(u'\n', Qt::SkipEmptyParts) : QStringList{run.err};
    };
    TestMemory twice;
    MemoryModel().review(twice, today.addDays(-3), Grade::Good);
    MemoryModel().review(twice, today.addDays(-1), Grade::Again);
    const QString day = QStringLiteral("yyyy-MM-dd");
    QCOMPARE(due(), (QStringList{
                        "book\ttest\tdue\tstability\tdifficulty\treviews",
                        "1\t1\t" + today.addDays(2).toString(day) + "\t2.31\t2.12\t1",
                        QStringLiteral("1\t2\t%1\t%2\t%3\t2")
                            .arg(today.toString(day))
                            .arg(twice.stability, 0, 'f', 2)
                            .arg(twice.difficulty, 0, 'f', 2),
                        "2\t3\t" + today.addDays(-4).toString(day) + "\t0.21\t6.41\t1",
                        // New: of the 20 tests of the fixture's two books.
                        "due today\t1\toverdue\t1\tnew\t17",
                    }));
    QCOMPARE(twice.due, today);

    // At a retention of 80 % the clean solve waits longer; the misses do not.
    {
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        const auto restore = qScopeGuard([&oldConfig] { qputenv("XDG_CONFIG_HOME", oldConfig); });
        Preferences preferences;
        preferences.retention = 0.8;
        QVERIFY(preferences.save());
    }
    const QStringList lines = due();
    QCOMPARE(lines.value(1).section(u'\t', 2, 2),
             today.addDays(MemoryModel(0.8).interval(2.3065)).toString(day));
    QVERIFY(MemoryModel(0.8).interval(2.3065) > 2);
    QCOMPARE(lines.value(3).section(u'\t', 2, 2), today.addDays(-4).toString(day));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestHistoryFigures)
#include "tst_historyfigures.moc"
