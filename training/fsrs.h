// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The memory of every test: FSRS-6, the free spaced-repetition scheduler,
// with its default weights, replayed over every recorded attempt in order.
// An attempt is a review graded pass or fail: a clean solve is Good; a miss,
// Show, a hint or leaving the test is Again. Days are the player's local
// days; intervals are whole days, at least one, with no random fuzz and no
// learning steps. Two reviews on one day follow FSRS-6's same-day rule (the
// short-term stability), as the reference implementation ts-fsrs has it.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

#include "store/history.h"

namespace quorvane {

// FSRS-6's default weights, w0 to w20.
inline constexpr std::array<double, 21> kFsrsWeights = {
    0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

// The chance of remembering a test that its next review aims at, unless the
// player prefers another (Preferences), and the bounds of that preference.
inline constexpr double kDefaultRetention = 0.9;
inline constexpr double kLeastRetention = 0.7;
inline constexpr double kMostRetention = 0.99;

// How a review went: the model knows pass and fail only.
enum class Grade { Again = 1, Good = 3 };

// Thinking time under which a test left without a click was not tried.
inline constexpr int kGlanceTenths = 100;

// The grade an attempt earns; none for an attempt that holds nothing to
// judge yet (still running and not missed) and for a test left at a glance
// (under kGlanceTenths of thinking and no square clicked). A clean solve
// passes; a miss, Show, a hint and a test left after thought fail.
std::optional<Grade> attemptGrade(const Attempt& attempt);

// The local day an attempt started on, for a time in UTC.
QDate localDay(const QDateTime& utc);

// What the model knows of one test after its reviews.
struct TestMemory {
    int book = 0;
    int puzzle = 0;
    QString key;            // the puzzle its reviews were of
    double stability = 0;   // days until the chance of recall falls to 90 %
    double difficulty = 0;  // 1 (easiest) to 10
    int reviews = 0;
    int lapses = 0;         // reviews graded Again
    QDate lastReview;       // local day
    int scheduledDays = 0;  // from the last review to the next
    QDate due;              // local day of the next review

    // Days past its due day on `today`: 0 when due today, negative when not
    // yet due.
    qint64 overdueDays(const QDate& today) const { return due.daysTo(today); }
    bool isDue(const QDate& today) const { return reviews > 0 && due <= today; }
};

// The scheduler itself: FSRS-6 with the default weights and a desired
// retention.
class MemoryModel {
public:
    // `retention` is kept within kLeastRetention and kMostRetention.
    explicit MemoryModel(double retention = kDefaultRetention);
    double retention() const { return retention_; }

    // One review of `memory` on local day `day` (not before its last review).
    void review(TestMemory& memory, const QDate& day, Grade grade) const;
    // The chance of recall on `day`, 0 to 1; 0 for a test never reviewed.
    double retrievability(const TestMemory& memory, const QDate& day) const;
    // The whole days until the next review for a stability, at least one.
    int interval(double stability) const;

private:
    double retention_;
    double intervalFactor_;
};

// Every test's memory, keyed by book and test. Replayed from a history, then
// kept up to date one finished attempt at a time, so that a solve or a miss
// costs one review and not a replay.
class TestMemories {
public:
    explicit TestMemories(double retention = kDefaultRetention);

    // Starts afresh from every attempt of `history`, in the order they were
    // started. A test whose puzzle key changes (a rebuilt collection put
    // another puzzle under its number) starts again as new.
    void replay(const History& history);
    // One more attempt, started no earlier than any replayed. The same
    // attempt again (same row id, as when a miss was written before its end)
    // takes the place of its earlier version.
    void record(const Attempt& attempt);

    // The memory of a test, or null when it has never been reviewed.
    const TestMemory* find(int book, int puzzle) const;
    // Every reviewed test, in book and test order.
    QVector<TestMemory> tests() const;
    // The tests due on `today` or before, most overdue first, then in book
    // and test order.
    QVector<TestMemory> dueTests(const QDate& today) const;

    const MemoryModel& model() const { return model_; }

private:
    struct Entry {
        TestMemory memory;
        TestMemory before;  // before its last attempt
        qint64 lastAttempt = 0;
    };
    MemoryModel model_;
    QHash<QPair<int, int>, Entry> entries_;
    // The local day of the last attempt's start and the UTC span of that
    // day: attempts come in order, and most fall on the day before them.
    QDate cachedDay_;
    qint64 dayStartMs_ = 0;
    qint64 dayEndMs_ = 0;
    QDate dayOf(const QDateTime& utc);
};

// The counts of quorvane-history --due and the statistics window: tests due
// today, tests overdue, and tests never reviewed among `tests` (the
// collection's, History::tests), or among the 150 of books 1 to 15 when
// they are not known.
struct DueCounts {
    int dueToday = 0;
    int overdue = 0;
    int fresh = 0;
};
DueCounts dueCounts(const TestMemories& memories, const QDate& today,
                    const QVector<QPair<int, int>>& tests = {});

// How many tests fall due on each of `days` days from `today` on (index 0
// is today, overdue ones included).
QVector<int> dueByDay(const TestMemories& memories, const QDate& today, int days);

}  // namespace quorvane
