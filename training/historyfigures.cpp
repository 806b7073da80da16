// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "training/historyfigures.h"

#include <algorithm>
#include <limits>
#include <map>

namespace quorvane {

namespace {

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
    bool hinted = false;
    bool clean() const { return !missed && !shown && !hinted; }
    QString result() const
    {
        return QString::fromLatin1(shown    ? kResultShown
                                   : missed ? kResultMissed
                                   : hinted ? kResultHinted
                                            : kResultClean);
    }
};

// A cycle's training attempts, test by test in book and test order.
struct CycleTests {
    qint64 tenths = 0;
    std::map<std::pair<int, int>, TestInCycle> tests;
    // Whether a test of the cycle was done, missed, shown or hinted: a cycle whose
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
        if (a.result == QLatin1String(kResultHinted)) test.hinted = true;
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

}  // namespace quorvane
