// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The memory model of every test: against ts-fsrs, the reference
// implementation of FSRS (tests/oracle), on a table of review sequences and
// on seeded random ones, due day by due day; and its replay of an attempt
// history: grades, local days, the same attempt written twice, a puzzle
// rebuilt under the same number, one attempt at a time against a replay.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtTest>

#include "support/process.h"
#include "support/testdb.h"
#include "training/fsrs.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

struct Review {
    int day;
    Grade grade;
};

struct Sequence {
    QString name;
    double retention;
    QVector<Review> reviews;
};

constexpr Grade G = Grade::Good;
constexpr Grade A = Grade::Again;

// Cases chosen by hand: first reviews, the same-day rule, lapses after long
// intervals, reviews early and late, difficulty at its bounds, and other
// retentions.
QVector<Sequence> handSequences()
{
    QVector<Sequence> table = {
        {"first clean", 0.9, {{0, G}}},
        {"first miss", 0.9, {{0, A}}},
        {"clean on each due day", 0.9, {{0, G}, {2, G}, {13, G}, {58, G}, {230, G}}},
        {"miss, then clean the next day", 0.9, {{0, A}, {1, G}, {3, G}}},
        {"same day: miss then two cleans", 0.9, {{0, A}, {0, G}, {0, G}, {1, G}}},
        {"same day: three cleans", 0.9, {{0, G}, {0, G}, {0, G}}},
        {"same day: a miss after a long interval",
         0.9,
         {{0, G}, {2, G}, {13, G}, {13, A}, {13, G}}},
        {"lapse after a long run", 0.9, {{0, G}, {2, G}, {13, G}, {58, G}, {300, A}, {301, G}}},
        {"a year overdue", 0.9, {{0, G}, {400, G}, {401, A}}},
        {"early reviews", 0.9, {{0, G}, {1, G}, {2, G}, {3, G}}},
        {"misses every day", 0.9, {{0, A}, {1, A}, {2, A}, {3, A}, {4, A}, {5, A}, {6, A}}},
        {"cleans every day", 0.9, {{0, G}, {1, G}, {2, G}, {3, G}, {4, G}, {5, G}, {6, G}}},
        {"retention 0.8", 0.8, {{0, G}, {3, G}, {20, A}, {21, G}, {30, G}}},
        {"retention 0.95", 0.95, {{0, G}, {1, G}, {5, A}, {5, G}, {6, G}, {12, G}}},
        {"retention 0.7, a miss first", 0.7, {{0, A}, {2, G}, {9, G}}},
        {"retention 0.99", 0.99, {{0, G}, {1, G}, {1, G}, {2, G}}},
    };
    // Twenty cleans, each on the day the one before asked for.
    Sequence ladder{"twenty cleans, each when due", 0.9, {}};
    TestMemory memory;
    const MemoryModel model;
    const QDate start(2024, 1, 1);
    for (int i = 0; i < 20; ++i) {
        const int day = i == 0 ? 0 : int(start.daysTo(memory.due));
        ladder.reviews.append({day, G});
        model.review(memory, start.addDays(day), G);
    }
    table.append(ladder);
    return table;
}

// Seeded random sequences: gaps of zero to a year, mostly passes.
QVector<Sequence> randomSequences(int count)
{
    quint32 seed = 20240101;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    const int gaps[] = {0, 0, 1, 1, 2, 3, 4, 6, 9, 14, 21, 35, 60, 120, 365};
    const double retentions[] = {0.9, 0.9, 0.8, 0.85, 0.95, 0.7, 0.99};
    QVector<Sequence> table;
    for (int s = 0; s < count; ++s) {
        Sequence sequence{
            QStringLiteral("random %1").arg(s), retentions[next(std::size(retentions))], {}};
        int day = 0;
        const int length = 1 + int(next(30));
        for (int i = 0; i < length; ++i) {
            if (i > 0) day += gaps[next(std::size(gaps))];
            sequence.reviews.append({day, next(10) < 7 ? G : A});
        }
        table.append(sequence);
    }
    return table;
}

// What the model says after each review of a sequence: due day (counted
// from the first review's day), stability, difficulty, lapses.
QJsonArray modelResults(const Sequence& sequence)
{
    const MemoryModel model(sequence.retention);
    const QDate start(2024, 1, 1);
    TestMemory memory;
    QJsonArray results;
    for (const Review& review : sequence.reviews) {
        model.review(memory, start.addDays(review.day), review.grade);
        results.append(QJsonArray{int(start.daysTo(memory.due)), memory.stability,
                                  memory.difficulty, memory.lapses});
    }
    return results;
}

// ts-fsrs's results for the sequences, or a failure that says why.
QJsonArray oracleResults(const QVector<Sequence>& sequences, QString* why)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    if (node.isEmpty() || npm.isEmpty()) {
        *why = QStringLiteral("node and npm are needed (scripts/install-deps --tests installs them)");
        return {};
    }
    const ProcessRun root = runProcess(npm, {QStringLiteral("root"), QStringLiteral("-g")},
                                       ProcessSetup().within(60000));
    QJsonArray input;
    for (const Sequence& sequence : sequences) {
        QJsonArray reviews;
        for (const Review& review : sequence.reviews)
            reviews.append(QJsonArray{review.day, int(review.grade)});
        input.append(QJsonObject{{"retention", sequence.retention}, {"reviews", reviews}});
    }
    const ProcessRun run = runProcess(
        node, {QStringLiteral(QUORVANE_SOURCE_DIR "/tests/oracle/ts-fsrs-replay.js")},
        ProcessSetup()
            .withEnvironment(environmentWith(QStringLiteral("NODE_PATH"), root.out.trimmed()))
            .withInput(QJsonDocument(input).toJson(QJsonDocument::Compact))
            .within(120000));
    if (run.exitCode != 0) {
        *why = QStringLiteral("ts-fsrs did not run (scripts/install-deps --tests installs it): ") + run.err;
        return {};
    }
    const QJsonObject out = QJsonDocument::fromJson(run.output).object();
    qInfo("%s", qPrintable(out.value(u"version").toString()));
    return out.value(u"results").toArray();
}

bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-7 * std::max(1.0, std::abs(b));
}

// An attempt started at a local time.
Attempt attempt(int book, int puzzle, const QDateTime& local, const char* result, bool ended = true,
                qint64 id = 0, const QString& key = QStringLiteral("k"))
{
    Attempt a;
    a.id = id;
    a.cycle = 1;
    a.book = book;
    a.puzzle = puzzle;
    a.key = key;
    a.started = local.toUTC();
    a.result = QString::fromLatin1(result);
    a.ended = ended;
    return a;
}

QDateTime at(const QDate& day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime);
}

// The memory after reviews on the given days, figured by the model alone.
TestMemory reviewed(const QVector<std::pair<QDate, Grade>>& reviews)
{
    TestMemory memory;
    for (const auto& [day, grade] : reviews) MemoryModel().review(memory, day, grade);
    return memory;
}

void compareMemory(const TestMemory* got, const TestMemory& want)
{
    QVERIFY(got != nullptr);
    QCOMPARE(got->reviews, want.reviews);
    QCOMPARE(got->lastReview, want.lastReview);
    QCOMPARE(got->due, want.due);
    QCOMPARE(got->stability, want.stability);
    QCOMPARE(got->difficulty, want.difficulty);
    QCOMPARE(got->lapses, want.lapses);
}

}  // namespace

class TestFsrs : public QObject {
    Q_OBJECT
private slots:
    void firstReview_data();
    void firstReview();
    void agreesWithTsFsrs();
    void attemptsAreGradedPassOrFail();
    void daysAreThePlayersOwn();
    void anAttemptWrittenTwiceCountsOnce();
    void aRebuiltPuzzleStartsAfresh();
    void oneAttemptAtATimeEqualsAReplay();
    void dueTestsAndCounts();
    void retentionIsKeptInBounds();
};

void TestFsrs::firstReview_data()
{
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("days");
    QTest::addColumn<double>("stability");
    QTest::addColumn<double>("difficulty");
    // Stability w2 = 2.3065 rounds to a review in two days; w0 = 0.212 to
    // the least interval, one day. D0(G) = w4 - e^(w5 (G - 1)) + 1.
    QTest::newRow("clean") << int(Grade::Good) << 2 << 2.3065 << 2.11810397;
    QTest::newRow("miss") << int(Grade::Again) << 1 << 0.212 << 6.4133;
}

void TestFsrs::firstReview()
{
    QFETCH(int, grade);
    QFETCH(int, days);
    QFETCH(double, stability);
    QFETCH(double, difficulty);
    TestMemory memory;
    const QDate day(2026, 3, 1);
    MemoryModel().review(memory, day, Grade(grade));
    QCOMPARE(memory.due, day.addDays(days));
    QCOMPARE(memory.scheduledDays, days);
    QCOMPARE(memory.stability, stability);
    QVERIFY(near(memory.difficulty, difficulty));
    QCOMPARE(memory.reviews, 1);
    QCOMPARE(memory.lapses, 0);
}

void TestFsrs::agreesWithTsFsrs()
{
    QVector<Sequence> sequences = handSequences();
    sequences += randomSequences(400);
    QString why;
    const QJsonArray oracle = oracleResults(sequences, &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(oracle.size(), sequences.size());
    for (int s = 0; s < sequences.size(); ++s) {
        const QJsonArray ours = modelResults(sequences[s]);
        const QJsonArray theirs = oracle[s].toArray();
        QCOMPARE(theirs.size(), ours.size());
        for (int i = 0; i < ours.size(); ++i) {
            const QJsonArray a = ours[i].toArray(), b = theirs[i].toArray();
            const QString where =
                QStringLiteral("%1, review %2 (day %3): ours %4, ts-fsrs %5")
                    .arg(sequences[s].name)
                    .arg(i + 1)
                    .arg(sequences[s].reviews[i].day)
                    .arg(QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)),
                         QString::fromUtf8(QJsonDocument(b).toJson(QJsonDocument::Compact)));
            QVERIFY2(a[0].toInt() == b[0].toInt(), qPrintable(where));
            QVERIFY2(near(a[1].toDouble(), b[1].toDouble()), qPrintable(where));
            QVERIFY2(near(a[2].toDouble(), b[2].toDouble()), qPrintable(where));
            QVERIFY2(a[3].toInt() == b[3].toInt(), qPrintable(where));
        }
    }
}

void TestFsrs::attemptsAreGradedPassOrFail()
{
    const QDate day(2026, 2, 1);
    const QDateTime noon = at(day, 12);
    // Each test's one attempt, and the grade it must earn: a clean solve
    // passes; a miss, Show, a hint, leaving after thought and a miss cut
    // short by a crash fail; a test on the board with nothing done yet, and
    // one left at a glance, is no review.
    History history;
    history.attempts = {
        attempt(1, 1, noon, "clean"),        attempt(1, 2, noon, "missed"),
        attempt(1, 3, noon, "shown"),        attempt(1, 4, noon, "hinted"),
        attempt(1, 5, noon, "left"),         attempt(1, 6, noon, "missed", false),
        attempt(1, 7, noon, "clean", false), attempt(1, 8, noon, "left"),
        attempt(1, 9, noon, "left"),
    };
    history.attempts[4].tenths = kGlanceTenths;
    history.attempts[7].tenths = kGlanceTenths - 1;
    history.attempts[8].tenths = kGlanceTenths - 1;
    history.attempts[8].wrong = 1;
    TestMemories memories;
    memories.replay(history);
    compareMemory(memories.find(1, 1), reviewed({{day, G}}));
    for (int puzzle : {2, 3, 4, 5, 6, 9}) {
        compareMemory(memories.find(1, puzzle), reviewed({{day, A}}));
        if (QTest::currentTestFailed()) return;
    }
    QVERIFY(memories.find(1, 7) == nullptr);
    QVERIFY(memories.find(1, 8) == nullptr);
    QCOMPARE(memories.tests().size(), 7);
}

void TestFsrs::daysAreThePlayersOwn()
{
    const test::ScopedTimeZone newYork("America/New_York");
    // 10:00 and 21:30 in New York are one of the player's days and two in
    // UTC: the second is a same-day review. 23:59 and 00:01 are two days.
    const QDate day(2026, 1, 10);
    History history;
    history.attempts = {
        attempt(1, 1, at(day, 10), "clean"), attempt(1, 1, at(day, 21, 30), "clean"),
        attempt(1, 2, at(day, 23, 59), "clean"), attempt(1, 2, at(day.addDays(1), 0, 1), "clean")};
    TestMemories memories;
    memories.replay(history);
    compareMemory(memories.find(1, 1), reviewed({{day, G}, {day, G}}));
    if (QTest::currentTestFailed()) return;
    compareMemory(memories.find(1, 2), reviewed({{day, G}, {day.addDays(1), G}}));
    QCOMPARE(memories.find(1, 2)->lastReview, day.addDays(1));
    // A day that a clock change makes 23 hours long is still one day.
    History spring;
    const QDate change(2026, 3, 8);
    spring.attempts = {attempt(2, 1, at(change, 0, 30), "clean"),
                       attempt(2, 1, at(change, 23, 30), "clean"),
                       attempt(2, 1, at(change.addDays(1), 0, 30), "missed")};
    memories.replay(spring);
    compareMemory(memories.find(2, 1),
                  reviewed({{change, G}, {change, G}, {change.addDays(1), A}}));
}

void TestFsrs::anAttemptWrittenTwiceCountsOnce()
{
    // A miss is written at once and the attempt again when it ends; a
    // statistics window open in between saw the first version.
    const QDate day(2026, 2, 1);
    TestMemories memories;
    memories.record(attempt(1, 1, at(day, 9), "clean", true, 1));
    memories.record(attempt(1, 1, at(day.addDays(3), 9), "missed", false, 2));
    memories.record(attempt(1, 1, at(day.addDays(3), 9), "shown", true, 2));
    compareMemory(memories.find(1, 1), reviewed({{day, G}, {day.addDays(3), A}}));
    if (QTest::currentTestFailed()) return;
    // Another attempt (a new id) is another review.
    memories.record(attempt(1, 1, at(day.addDays(4), 9), "clean", true, 3));
    compareMemory(memories.find(1, 1),
                  reviewed({{day, G}, {day.addDays(3), A}, {day.addDays(4), G}}));
}

void TestFsrs::aRebuiltPuzzleStartsAfresh()
{
    const QDate day(2026, 2, 1);
    History history;
    history.attempts = {
        attempt(3, 4, at(day, 9), "missed", true, 1, QStringLiteral("old")),
        attempt(3, 4, at(day.addDays(1), 9), "missed", true, 2, QStringLiteral("old")),
        attempt(3, 4, at(day.addDays(5), 9), "clean", true, 3, QStringLiteral("new"))};
    TestMemories memories;
    memories.replay(history);
    compareMemory(memories.find(3, 4), reviewed({{day.addDays(5), G}}));
    QCOMPARE(memories.find(3, 4)->key, QStringLiteral("new"));
}

void TestFsrs::oneAttemptAtATimeEqualsAReplay()
{
    // A long seeded history over 30 tests; the first half replayed, the rest
    // recorded one by one, as the trainer does after each attempt.
    quint32 seed = 7;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    const char* results[] = {"clean", "clean", "clean", "missed", "shown", "left"};
    History history;
    QDateTime when = at(QDate(2025, 6, 1), 8);
    for (int i = 0; i < 3000; ++i) {
        when = when.addSecs(60 * qint64(1 + next(600)));
        history.attempts.append(attempt(1 + int(next(3)), 1 + int(next(10)), when,
                                        results[next(std::size(results))], true, i + 1));
        // A minute's thought: every attempt is a review, the tests left too.
        history.attempts.last().tenths = 600;
    }
    TestMemories whole;
    whole.replay(history);
    TestMemories stepwise;
    History half;
    half.attempts = history.attempts.mid(0, 1500);
    stepwise.replay(half);
    for (int i = 1500; i < history.attempts.size(); ++i) stepwise.record(history.attempts[i]);
    const QVector<TestMemory> a = whole.tests(), b = stepwise.tests();
    QCOMPARE(a.size(), 30);
    QCOMPARE(b.size(), a.size());
    for (int i = 0; i < a.size() && !QTest::currentTestFailed(); ++i) compareMemory(&b[i], a[i]);
    int reviews = 0;
    for (const TestMemory& m : a) reviews += m.reviews;
    QCOMPARE(reviews, 3000);
}

void TestFsrs::dueTestsAndCounts()
{
    const QDate today(2026, 4, 20);
    History history;
    // A clean first solve is due two days on, a miss one day on.
    history.attempts = {
        attempt(2, 5, at(today.addDays(-5), 9), "missed"),
        attempt(15, 10, at(today.addDays(-7), 9), "clean"),
        attempt(1, 3, at(today.addDays(-3), 9), "missed"),
        attempt(1, 2, at(today.addDays(-1), 9), "missed"),
        attempt(1, 1, at(today, 9), "clean"),
        // A test outside the books worked counts in no "new".
        attempt(16, 1, at(today.addDays(-1), 9), "missed"),
    };
    TestMemories memories;
    memories.replay(history);
    // Due: 15/10 on the 15th, 2/5 on the 16th, 1/3 on the 18th, 1/2 and
    // 16/1 today.
    QStringList order;
    for (const TestMemory& m : memories.dueTests(today))
        order << QStringLiteral("%1/%2 %3").arg(m.book).arg(m.puzzle).arg(m.overdueDays(today));
    QCOMPARE(order, (QStringList{"15/10 5", "2/5 4", "1/3 2", "1/2 0", "16/1 0"}));
    QVERIFY(!memories.find(1, 1)->isDue(today));
    QVERIFY(memories.find(1, 1)->isDue(today.addDays(2)));

    const DueCounts counts = dueCounts(memories, today);
    QCOMPARE(counts.dueToday, 2);
    QCOMPARE(counts.overdue, 3);
    QCOMPARE(counts.fresh, 150 - 5);
    // A collection of fewer tests: new among its own.
    QCOMPARE(dueCounts(memories, today, {{1, 1}, {1, 9}, {2, 5}, {3, 3}}).fresh, 2);
    // Overdue ones fall on today in the days ahead.
    QCOMPARE(dueByDay(memories, today, 4), (QVector<int>{5, 0, 1, 0}));
    QCOMPARE(dueByDay(memories, today.addDays(-6), 3), (QVector<int>{0, 1, 1}));
}

void TestFsrs::retentionIsKeptInBounds()
{
    QCOMPARE(MemoryModel(0.9).retention(), 0.9);
    QCOMPARE(MemoryModel(0.5).retention(), kLeastRetention);
    QCOMPARE(MemoryModel(1.0).retention(), kMostRetention);
    QCOMPARE(MemoryModel(qQNaN()).retention(), kDefaultRetention);
    // A higher retention asks for sooner reviews.
    QVERIFY(MemoryModel(0.95).interval(30) < MemoryModel(0.9).interval(30));
    QVERIFY(MemoryModel(0.8).interval(30) > MemoryModel(0.9).interval(30));
    QCOMPARE(MemoryModel(0.9).interval(30), 30);
}

QTEST_GUILESS_MAIN(TestFsrs)
#include "tst_fsrs.moc"
