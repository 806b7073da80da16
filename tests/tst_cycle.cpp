// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The running cycle as the player goes (tests done, time so far with the
// attempt under way, the target), what a cycle came to at its end, and
// Review Due: the tests due, most overdue first, each once, with no mark
// changed; the score grid marks the tests due.

#include <QDate>
#include <QDateTime>
#include <QtTest>

#include "store/history.h"
#include "support/session.h"
#include "support/testdb.h"
#include "support/trainerinternals.h"
#include "training/cycletext.h"
#include "training/trainer.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

const QString kMate = QStringLiteral("1213 8685 1314");

struct PastAttempt {
    int cycle, book, puzzle;
    int daysAgo;
    int tenths;
    const char* result;
};

using Marks = QVector<std::tuple<int, int, QString>>;

// Two books of tests that end with white's mating move, new but for the
// marks given.
QVector<FixtureRow> twoBooks(const Marks& marks)
{
    QVector<FixtureRow> rows = fullBooks(2, QStringLiteral("x"), kMate);
    for (const auto& [book, puzzle, mark] : marks)
        rows[(book - 1) * kTestsPerBook + puzzle - 1].status = mark;
    return rows;
}

// A history of the given attempts (every one finished) of the session's
// tests, under cycles 1 to `cycles`, the last one running.
void writeHistory(Session& s, const QVector<PastAttempt>& attempts, int cycles)
{
    const QVector<FixtureRow> rows = twoBooks({});
    SqlFile db(s.dir.file(QStringLiteral("Quorbase.mdb")));
    db.exec(QString::fromLatin1(kCreateAttemptsTable));
    db.exec(QString::fromLatin1(kCreateCyclesTable));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        db.exec(QStringLiteral("INSERT INTO Cycles VALUES (?, ?, ?)"),
                {cycle, historyTime(now.addDays(-400)),
                 cycle < cycles ? QVariant(historyTime(now.addDays(-300))) : QVariant()});
    }
    for (const PastAttempt& a : attempts) {
        const FixtureRow& row = rows[(a.book - 1) * kTestsPerBook + a.puzzle - 1];
        const QString result = QString::fromLatin1(a.result);
        db.exec(QStringLiteral("INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, "
                               "Tenths, Result, Wrong, Drill, Ended) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 1)"),
                {a.cycle, a.book, a.puzzle, puzzleKey(row.board, row.moves),
                 historyTime(now.addDays(-a.daysAgo)), a.tenths, result,
                 result == QLatin1String(kResultMissed) ? 1 : 0});
    }
}

void clickOn(Trainer& t, int x, int y)
{
    t.BoardMouseDown(squareCentre(x), squareCentre(y));
}

void solve(Trainer& t)
{
    for (int click = 0; click < 10 && !t.lineFinished(); ++click) {
        const MoveEntry next = t.currentLine().peek();
        clickOn(t, next.endX(), next.endY());
    }
}

void clickWrong(Trainer& t)
{
    const MoveEntry next = t.currentLine().peek();
    clickOn(t, next.endX() % 8 + 1, next.endY());
}

// The clock moves only while a piece slides or Reset waits, when no
// thinking time counts: the test moves it for the thinking.
void slidesOnlyClock(Session& s)
{
    s.toolkit.tick = 0;
    Trainer& t = *s.trainer;
    FakeToolkit& toolkit = s.toolkit;
    toolkit.onProcessEvents = [&t, &toolkit] {
        if (t.pieceInFlight() || t.resetInProgress()) toolkit.now += 0.01;
    };
}

// "cycle done/tests tenths compared target"
QString progress(Trainer& t)
{
    const CycleProgress p = t.cycleProgress();
    return QStringLiteral("%1 %2/%3 %4 %5 %6")
        .arg(p.cycle)
        .arg(p.done)
        .arg(p.tests)
        .arg(p.tenths)
        .arg(p.comparedCycle)
        .arg(p.targetTenths);
}

}  // namespace

class TestCycle : public QObject {
    Q_OBJECT
private slots:
    void runningCycleCountsAsThePlayerGoes();
    void cycleEndSumsUpAgainstTheCycleBefore();
    void progressInWords_data();
    void progressInWords();
    void reviewDueTakesTheDueMostOverdueFirstAndKeepsTheMarks();
};

void TestCycle::runningCycleCountsAsThePlayerGoes()
{
    // Cycle 1 took 120 s; cycle 2 has done 1/1 to 1/3 in 30 s.
    Session s(twoBooks(
        {{1, 1, QStringLiteral(" ")}, {1, 2, QStringLiteral(" ")}, {1, 3, QStringLiteral(" ")}}));
    writeHistory(s,
                 {{1, 1, 1, 40, 1200, "clean"},
                  {2, 1, 1, 3, 100, "clean"},
                  {2, 1, 2, 3, 100, "clean"},
                  {2, 1, 3, 3, 100, "clean"}},
                 2);
    Trainer& t = *s.trainer;
    slidesOnlyClock(s);
    t.SetGame();
    QCOMPARE(int(t.currentPuzzle()), 4);
    QCOMPARE(progress(t), QStringLiteral("2 3/20 300 1 600"));

    // Thinking counts at once; a miss writes its time, which is not counted
    // twice.
    s.toolkit.now += 20;
    QCOMPARE(progress(t), QStringLiteral("2 3/20 500 1 600"));
    clickWrong(t);
    QCOMPARE(progress(t), QStringLiteral("2 3/20 500 1 600"));
    s.toolkit.now += 10;
    solve(t);
    QCOMPARE(progress(t), QStringLiteral("2 3/20 600 1 600"));

    // A clean solve is done the moment its line ends, and stays so once
    // the marks are read again.
    clickOn(t, 4, 4);
    QCOMPARE(int(t.currentPuzzle()), 5);
    s.toolkit.now += 5;
    solve(t);
    QCOMPARE(progress(t), QStringLiteral("2 4/20 650 1 600"));
    clickOn(t, 4, 4);
    QCOMPARE(progress(t), QStringLiteral("2 4/20 650 1 600"));

    // A drill's time and solves belong to no cycle.
    t.ReviewDueCommand();
    QVERIFY(t.drilling());
    s.toolkit.now += 50;
    solve(t);
    QCOMPARE(progress(t), QStringLiteral("2 4/20 650 1 600"));
}

void TestCycle::cycleEndSumsUpAgainstTheCycleBefore()
{
    // Cycle 1 (100 s) reviewed 1/1 and 1/2 long ago: both are overdue now.
    // Cycle 2 has every test done but 2/10, 1/3 and 1/4 of them today.
    Marks marks;
    for (int book = 1; book <= 2; ++book) {
        for (int puzzle = 1; puzzle <= 10; ++puzzle) {
            if (book < 2 || puzzle < 10) marks.append({book, puzzle, QStringLiteral(" ")});
        }
    }
    Session s(twoBooks(marks));
    writeHistory(s,
                 {{1, 1, 1, 200, 600, "clean"},
                  {1, 1, 2, 200, 400, "missed"},
                  {2, 1, 3, 0, 100, "clean"},
                  {2, 1, 4, 0, 100, "clean"}},
                 2);
    Trainer& t = *s.trainer;
    slidesOnlyClock(s);
    t.SetGame();
    QCOMPARE(int(t.currentBook()), 2);
    QCOMPARE(int(t.currentPuzzle()), 10);
    s.toolkit.now += 30;
    solve(t);
    QVERIFY(s.toolkit.messages.isEmpty());
    clickOn(t, 4, 4);
    // Exactly half the time meets the target; 2/10 is due in two days.
    QCOMPARE(s.toolkit.messages,
             QStringList{
                 QStringLiteral("All Books Done!\n\nCycle 2: 3 tests in 0:50, 100 % clean.\n"
                                "Against cycle 1 (1:40): 50 % less time; the target of 0:50 met.\n"
                                "Due for review: 2 tests today, 3 more in the next 7 days.")});
    // Then the next cycle starts, compared with the one just done.
    QCOMPARE(progress(t), QStringLiteral("3 0/20 0 2 250"));
    QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
}

void TestCycle::progressInWords_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<qint64>("tenths");
    QTest::addColumn<int>("compared");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("words");
    // The words count the minutes the clock shows.
    QTest::newRow("first cycle") << 0 << qint64(594) << 0 << qint64(0)
                                 << "Cycle 4: 0 of 150 done, 0:59"
                                 << "Cycle 4: 0 of 150 tests done, under a minute so far; no "
                                    "cycle before it sets a target.";
    QTest::newRow("a minute") << 0 << qint64(595) << 0 << qint64(0)
                              << "Cycle 4: 0 of 150 done, 1:00"
                              << "Cycle 4: 0 of 150 tests done, 1 minute so far; no cycle before "
                                 "it sets a target.";
    QTest::newRow("hours") << 37 << qint64(36000 + 600 + 59) << 3 << qint64(72600)
                           << "Cycle 4: 37 of 150 done, 1:01:06, target 2:01:00"
                           << "Cycle 4: 37 of 150 tests done, 1 hour 1 minute so far; the "
                              "target is 2 hours 1 minute, half of cycle 3's time.";
}

void TestCycle::progressInWords()
{
    QFETCH(int, done);
    QFETCH(qint64, tenths);
    QFETCH(int, compared);
    QFETCH(qint64, target);
    CycleProgress p;
    p.cycle = 4;
    p.done = done;
    p.tests = 150;
    p.tenths = tenths;
    p.comparedCycle = compared;
    p.targetTenths = target;
    QTEST(cycleProgressText(p), "text");
    QTEST(cycleProgressWords(p), "words");
}

void TestCycle::reviewDueTakesTheDueMostOverdueFirstAndKeepsTheMarks()
{
    // 1/5 solved 30 days ago (due for 28 days), 1/3 missed 5 days ago (due
    // for 4), 1/7 solved today (due in two days).
    Session s(twoBooks({{1, 3, QStringLiteral("X")}, {1, 5, QStringLiteral(" ")}}));
    const QString file = s.dir.file(QStringLiteral("Quorbase.mdb"));
    writeHistory(
        s, {{1, 1, 5, 30, 100, "clean"}, {1, 1, 3, 5, 100, "missed"}, {1, 1, 7, 0, 100, "clean"}},
        1);
    Trainer& t = *s.trainer;
    t.SetGame();
    QCOMPARE(s.grid.dueCells(), (QStringList{"1/3", "1/5"}));
    QVERIFY(t.isDue(1, 5) && !t.isDue(1, 7) && !t.isDue(1, 1));
    const int attemptsBefore =
        SqlFile(file).value(QStringLiteral("SELECT COUNT(*) FROM Attempts")).toInt();

    t.ReviewDueCommand();
    QVERIFY(t.reviewingDue());
    QCOMPARE(int(t.currentPuzzle()), 5);
    QVERIFY(s.lblTalk.caption().contains(QStringLiteral("Review: 2 left.")));
    solve(t);
    clickOn(t, 4, 4);
    QCOMPARE(int(t.currentPuzzle()), 3);
    // A miss is reviewed once too: it falls due again tomorrow.
    clickWrong(t);
    solve(t);
    clickOn(t, 4, 4);
    QVERIFY(!t.drilling());
    QCOMPARE(s.toolkit.messages.last(),
             QStringLiteral("Review done: every test due today was reviewed."));
    QCOMPARE(int(t.currentPuzzle()), 1);

    // Recorded as drill attempts (the test on the board left first, as for
    // the other drill); no mark changed, none due any more.
    QCOMPARE(SqlFile(file).lines(QStringLiteral("SELECT Book, Puzzle, Result, Drill FROM Attempts "
                                                "WHERE Id > %1 ORDER BY Id")
                                     .arg(attemptsBefore)),
             (QStringList{"1|1|left|0", "1|5|clean|1", "1|3|missed|1"}));
    QCOMPARE(s.stored(1, 3), QStringLiteral("X"));
    QCOMPARE(s.stored(1, 5), QStringLiteral(" "));
    QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
    QVERIFY(s.grid.dueCells().isEmpty());

    t.ReviewDueCommand();
    QVERIFY(!t.drilling());
    QCOMPARE(s.toolkit.messages.last(),
             QStringLiteral("There is nothing to review: no test is due today. The next review "
                            "falls due on %1.")
                 .arg(QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"))));
}

QTEST_MAIN(TestCycle)
#include "tst_cycle.moc"
