// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The running cycle as text: the line the main window shows while the
// player goes, the same in words for a screen reader, and the summary of a
// cycle at its end.

#include <QString>
#include <optional>

#include "training/runningcycle.h"

namespace quorvane {

// "Cycle 3: 37 of 150 done, 12:34, target 20:00".
QString cycleProgressText(const CycleProgress& progress);
// "Cycle 3: 37 of 150 tests done, 12 minutes so far; the target is 20
// minutes, half of cycle 2's time." The time in whole minutes, so that the
// words change once a minute while the seconds count on the screen.
QString cycleProgressWords(const CycleProgress& progress);
// A time in words, to the minute: "1 hour 5 minutes", "under a minute".
QString minutesInWords(qint64 tenths);

// How many tests fall due for review: today (overdue ones included) and in
// the days after it.
struct DueSoon {
    int today = 0;
    int nextDays = 0;
    int days = 7;
};

// What a cycle came to, said when its last test is done and before the next
// one starts: its time and clean share, the cycle before it, and the reviews
// that fall due (when they are known).
QString cycleSummaryText(const RunningFigures& figures, const std::optional<DueSoon>& due);

}  // namespace quorvane
