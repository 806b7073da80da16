// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The cycle being trained, as the main window shows it while the player
// goes: the tests done of all, the thinking time so far, and the target of
// half the time of the cycle before it. Its figures are the statistics
// window's (historyfigures.h), figured on the two cycles that they need,
// which are kept up to date attempt by attempt: a solve reads nothing.

#include <QDateTime>
#include <optional>

#include "store/history.h"
#include "training/historyfigures.h"

namespace quorvane {

// What the main window shows of the running cycle.
struct CycleProgress {
    int cycle = 1;      // the running cycle; the first one before any attempt
    int done = 0;       // tests marked done
    int tests = 0;      // tests of the collection
    qint64 tenths = 0;  // thinking time so far, the attempt under way included
    // The cycle it is compared with (0: none) and half its time.
    int comparedCycle = 0;
    qint64 targetTenths = 0;
    // The history could not be read: no cycle and no time to show.
    bool historyUnreadable = false;
};

// The running cycle and the one it is compared with, as their figures.
struct RunningFigures {
    CycleFigures running;  // cycle 0 before the first attempt
    std::optional<CycleFigures> compared;
};

// The rows and the attempts of the running cycle and of the one it is
// compared with (the last one before it whose tests were worked).
class RunningCycle {
public:
    // Takes them from the whole history.
    void take(const History& history, const QDateTime& now);
    // An attempt as it was written; the same attempt written again (a miss
    // before its end) takes the place of the earlier version. An attempt of
    // a later cycle starts it as the running one.
    void attemptWritten(const Attempt& attempt);
    RunningFigures figures(const QDateTime& now) const;
    // The thinking time written for attempt `id` of the running cycle, 0
    // when none was.
    qint64 writtenTenths(qint64 id) const;

private:
    History kept_;
};

}  // namespace quorvane
