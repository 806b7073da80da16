// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// FSRS-6 as ts-fsrs computes it: the same formulas, the same values kept to
// eight decimals where it keeps them, and the same rule that a pass is
// scheduled at least a day after what Hard would have been, so that every
// due day agrees with it and not only most of them.

#include "training/fsrs.h"

#include <algorithm>
#include <cmath>

#include "training/historyfigures.h"

namespace quorvane {

namespace {

const auto& w = kFsrsWeights;

constexpr double kLeastStability = 0.001;
constexpr double kMostStability = 36500;
constexpr int kLongestInterval = 36500;
constexpr int kTestsInBook = 10;

// Hard is no grade of ours, but a pass is never scheduled sooner than a
// day after what Hard would have been.
constexpr int kHard = 2;

double round8(double value)
{
    return std::round(value * 1e8) / 1e8;
}

// The forgetting curve R(t, S) = (1 + factor * t / S)^decay, with R(S, S) = 0.9.
const double kDecay = -w[20];
const double kFactor = round8(std::exp(std::log(0.9) / kDecay) - 1);

double forgettingCurve(double days, double stability)
{
    return round8(std::pow(1 + kFactor * days / stability, kDecay));
}

double initialStability(int grade)
{
    return std::max(w[grade - 1], 0.1);
}

double initialDifficulty(int grade)
{
    return round8(w[4] - std::exp((grade - 1) * w[5]) + 1);
}

double nextDifficulty(double d, int grade)
{
    const double delta = -w[6] * (grade - 3);
    const double damped = d + round8(delta * (10 - d) / 9);
    // Mean reversion towards the difficulty of a first Easy.
    const double reverted = round8(w[7] * initialDifficulty(4) + (1 - w[7]) * damped);
    return std::clamp(reverted, 1.0, 10.0);
}

double recallStability(double d, double s, double r, int grade)
{
    const double hardPenalty = grade == kHard ? w[15] : 1;
    const double grown = s * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) *
                                      (std::exp((1 - r) * w[10]) - 1) * hardPenalty);
    return round8(std::clamp(grown, kLeastStability, kMostStability));
}

double forgetStability(double d, double s, double r)
{
    const double fallen =
        w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp((1 - r) * w[14]);
    const double after = round8(std::clamp(fallen, kLeastStability, kMostStability));
    // Never more than a same-day lapse would leave.
    return std::min(std::max(round8(s / std::exp(w[17] * w[18])), kLeastStability), after);
}

// The same-day rule: a review on the day of the last one changes the
// stability by the short-term factor only; a pass never lowers it.
double sameDayStability(double s, int grade)
{
    double factor = std::pow(s, -w[19]) * std::exp(w[17] * (grade - 3 + w[18]));
    if (grade >= kHard) factor = std::max(factor, 1.0);
    return round8(std::clamp(s * factor, kLeastStability, kMostStability));
}

}  // namespace

std::optional<Grade> attemptGrade(const Attempt& attempt)
{
    const bool clean = attempt.result == QLatin1String(kResultClean);
    if (clean && !attempt.ended) return std::nullopt;
    // A test left at a glance, without a square clicked, was not tried:
    // the window was closed, or another command chosen, as it appeared.
    if (attempt.result == QLatin1String(kResultLeft) && attempt.wrong == 0 &&
        attempt.tenths < kGlanceTenths)
        return std::nullopt;
    return clean ? Grade::Good : Grade::Again;
}

QDate localDay(const QDateTime& utc)
{
    return utc.toLocalTime().date();
}

MemoryModel::MemoryModel(double retention)
    : retention_(std::isfinite(retention) ? std::clamp(retention, kLeastRetention, kMostRetention)
                                          : kDefaultRetention),
      intervalFactor_(round8((std::pow(retention_, 1 / kDecay) - 1) / kFactor))
{
}

int MemoryModel::interval(double stability) const
{
    const double days = std::round(stability * intervalFactor_);
    return static_cast<int>(std::clamp(days, 1.0, double(kLongestInterval)));
}

double MemoryModel::retrievability(const TestMemory& memory, const QDate& day) const
{
    if (memory.reviews == 0) return 0;
    return forgettingCurve(double(std::max<qint64>(0, memory.lastReview.daysTo(day))),
                           memory.stability);
}

void MemoryModel::review(TestMemory& memory, const QDate& day, Grade grade) const
{
    const int g = static_cast<int>(grade);
    if (memory.reviews == 0) {
        memory.stability = initialStability(g);
        memory.difficulty = std::clamp(initialDifficulty(g), 1.0, 10.0);
        memory.scheduledDays = interval(memory.stability);
    } else {
        // A clock put back is taken as the same day.
        const qint64 elapsed = std::max<qint64>(0, memory.lastReview.daysTo(day));
        const double s = memory.stability, d = memory.difficulty;
        const double r = forgettingCurve(double(elapsed), s);
        const auto stabilityAfter = [&](int asGrade) {
            if (elapsed == 0) return sameDayStability(s, asGrade);
            return asGrade == 1 ? forgetStability(d, s, r) : recallStability(d, s, r, asGrade);
        };
        memory.stability = stabilityAfter(g);
        memory.difficulty = nextDifficulty(d, g);
        memory.scheduledDays = interval(memory.stability);
        if (grade == Grade::Good) {
            const int hard = std::min(interval(stabilityAfter(kHard)), memory.scheduledDays);
            memory.scheduledDays = std::max(memory.scheduledDays, hard + 1);
        }
    }
    if (grade == Grade::Again && memory.reviews > 0) ++memory.lapses;
    ++memory.reviews;
    memory.lastReview = day;
    memory.due = day.addDays(memory.scheduledDays);
}

TestMemories::TestMemories(double retention) : model_(retention) {}

QDate TestMemories::dayOf(const QDateTime& utc)
{
    const qint64 ms = utc.toMSecsSinceEpoch();
    if (cachedDay_.isValid() && ms >= dayStartMs_ && ms < dayEndMs_) return cachedDay_;
    const QDate day = localDay(utc);
    const QDateTime start(day, QTime(0, 0), Qt::LocalTime);
    const QDateTime end(day.addDays(1), QTime(0, 0), Qt::LocalTime);
    // A day whose midnight a clock change skips is not kept.
    if (start.isValid() && end.isValid() && ms >= start.toMSecsSinceEpoch() &&
        ms < end.toMSecsSinceEpoch()) {
        cachedDay_ = day;
        dayStartMs_ = start.toMSecsSinceEpoch();
        dayEndMs_ = end.toMSecsSinceEpoch();
    } else {
        cachedDay_ = QDate();
    }
    return day;
}

void TestMemories::replay(const History& history)
{
    entries_.clear();
    entries_.reserve(kBooksInHistory * kTestsInBook);
    for (const Attempt& attempt : history.attempts) record(attempt);
}

void TestMemories::record(const Attempt& attempt)
{
    const std::optional<Grade> grade = attemptGrade(attempt);
    if (!grade || !attempt.started.isValid()) return;
    Entry& entry = entries_[qMakePair(attempt.book, attempt.puzzle)];
    if (entry.memory.reviews > 0 && attempt.id != 0 && attempt.id == entry.lastAttempt) {
        entry.memory = entry.before;
    } else {
        if (entry.memory.key != attempt.key) entry.memory = TestMemory{};
        entry.before = entry.memory;
    }
    entry.lastAttempt = attempt.id;
    entry.memory.book = attempt.book;
    entry.memory.puzzle = attempt.puzzle;
    entry.memory.key = attempt.key;
    model_.review(entry.memory, dayOf(attempt.started), *grade);
}

const TestMemory* TestMemories::find(int book, int puzzle) const
{
    const auto it = entries_.constFind(qMakePair(book, puzzle));
    return it == entries_.cend() || it->memory.reviews == 0 ? nullptr : &it->memory;
}

QVector<TestMemory> TestMemories::tests() const
{
    QVector<TestMemory> all;
    all.reserve(entries_.size());
    for (const Entry& entry : entries_)
        if (entry.memory.reviews > 0) all.append(entry.memory);
    std::sort(all.begin(), all.end(), [](const TestMemory& a, const TestMemory& b) {
        return std::pair(a.book, a.puzzle) < std::pair(b.book, b.puzzle);
    });
    return all;
}

QVector<TestMemory> TestMemories::dueTests(const QDate& today) const
{
    QVector<TestMemory> due = tests();
    due.erase(std::remove_if(due.begin(), due.end(),
                             [&today](const TestMemory& m) { return !m.isDue(today); }),
              due.end());
    std::stable_sort(due.begin(), due.end(),
                     [](const TestMemory& a, const TestMemory& b) { return a.due < b.due; });
    return due;
}

DueCounts dueCounts(const TestMemories& memories, const QDate& today,
                    const QVector<QPair<int, int>>& tests)
{
    DueCounts counts;
    for (const TestMemory& memory : memories.tests()) {
        if (memory.due == today) ++counts.dueToday;
        if (memory.due < today) ++counts.overdue;
    }
    if (!tests.isEmpty()) {
        for (const auto& [book, puzzle] : tests)
            if (!memories.find(book, puzzle)) ++counts.fresh;
        return counts;
    }
    for (int book = 1; book <= kBooksInHistory; ++book)
        for (int puzzle = 1; puzzle <= kTestsInBook; ++puzzle)
            if (!memories.find(book, puzzle)) ++counts.fresh;
    return counts;
}

QVector<int> dueByDay(const TestMemories& memories, const QDate& today, int days)
{
    QVector<int> perDay(std::max(0, days), 0);
    for (const TestMemory& memory : memories.tests()) {
        const qint64 day = std::max<qint64>(0, today.daysTo(memory.due));
        if (day < perDay.size()) ++perDay[int(day)];
    }
    return perDay;
}

}  // namespace quorvane
