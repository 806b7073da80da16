// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the attempt history adds up to: each cycle's figures, the books of the
// statistics window, and the drill's queue. The statistics window, the drill
// and quorvane-history all figure them the same way.

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

#include "store/history.h"

namespace quorvane {

// Books are numbered 1 to 15.
inline constexpr int kBooksInHistory = 15;

// The figures of one cycle. Drill attempts count in none of them. A test
// counts once in a cycle, however often it came round: it is done when one
// of its attempts reached check mate, and clean when none of them missed a
// square or used Show or Hint.
struct CycleFigures {
    int cycle = 0;
    QDateTime started;
    QDateTime finished;    // null while running
    int calendarDays = 0;  // local days from its start to its end (or to now), both counted
    int testsDone = 0;     // tests that reached check mate
    std::optional<double> cleanPercent;  // none while no test is done
    qint64 totalTenths = 0;              // thinking time of all its attempts, left ones too
    double medianSeconds = 0;            // of the done tests, each with all its time in the cycle
    // Total time against the last cycle before it that has attempts, in
    // percent (-40 = 40 % less); none while this one has none.
    std::optional<double> changePercent;
    // The last cycle before it with attempts, 0 when none: the one its
    // change and its target (half that cycle's time) are taken from.
    int comparedCycle = 0;
};

QVector<CycleFigures> cycleFigures(const History& history, const QDateTime& now);

// One book in one cycle.
struct BookFigures {
    int book = 0;
    int done = 0;
    int clean = 0;
    qint64 tenths = 0;
};

// A test of a cycle with its time (all its attempts in the cycle) and how it
// went: "clean", or "shown", "missed" or "hinted" (the first that any
// attempt was).
struct TestFigure {
    int book = 0;
    int puzzle = 0;
    qint64 tenths = 0;
    QString result;
};

// The figures of the statistics window, read in one pass.
struct Statistics {
    QVector<CycleFigures> cycles;
    // Per book 1 to 15: the running (or last) cycle and the last cycle
    // before it that has attempts (0 and no books when there is none).
    int currentCycle = 0;
    int previousCycle = 0;
    QVector<BookFigures> currentBooks;
    QVector<BookFigures> previousBooks;
    // The last finished cycle with attempts (or the running one when none
    // has): its slowest done tests, slowest first, and its missed, shown
    // and hinted ones in book and test order.
    int reviewedCycle = 0;
    QVector<TestFigure> slowest;
    QVector<TestFigure> missed;
    int skipped = 0;
};

Statistics statistics(const History& history, const QDateTime& now, int slowestCount = 10);

// The tests to drill, in book and test order: those the reviewed cycle (as
// above) missed, showed, hinted, or solved in more than twice its median
// time.
QVector<TestFigure> drillQueue(const History& history);

}  // namespace quorvane
