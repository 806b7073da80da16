// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "training/runningcycle.h"

namespace quorvane {

void RunningCycle::take(const History& history, const QDateTime& now)
{
    kept_ = History{};
    if (history.cycles.isEmpty()) return;
    const CycleRow& running = history.cycles.back();
    const int compared = cycleFigures(history, now).back().comparedCycle;
    for (const CycleRow& row : history.cycles) {
        if (row.cycle == compared) kept_.cycles.append(row);
    }
    kept_.cycles.append(running);
    for (const Attempt& a : history.attempts) {
        if (!a.drill && (a.cycle == running.cycle || (compared && a.cycle == compared)))
            kept_.attempts.append(a);
    }
}

void RunningCycle::attemptWritten(const Attempt& attempt)
{
    if (attempt.drill || attempt.cycle < 1 || attempt.id == 0) return;
    if (kept_.cycles.isEmpty() || attempt.cycle > kept_.cycles.back().cycle) {
        // The cycle before it stays for the comparison only if it was worked,
        // which the figures tell; the one before that is no longer needed.
        if (kept_.cycles.size() == 2) {
            const int dropped = kept_.cycles.front().cycle;
            kept_.cycles.removeFirst();
            kept_.attempts.removeIf([dropped](const Attempt& a) { return a.cycle == dropped; });
        }
        kept_.cycles.append(CycleRow{attempt.cycle, attempt.started, {}});
    }
    if (attempt.cycle != kept_.cycles.back().cycle) return;
    for (Attempt& a : kept_.attempts) {
        if (a.id == attempt.id) {
            a = attempt;
            return;
        }
    }
    kept_.attempts.append(attempt);
}

RunningFigures RunningCycle::figures(const QDateTime& now) const
{
    RunningFigures result;
    if (kept_.cycles.isEmpty()) return result;
    const QVector<CycleFigures> all = cycleFigures(kept_, now);
    result.running = all.back();
    for (const CycleFigures& f : all) {
        if (f.cycle == result.running.comparedCycle && f.cycle != result.running.cycle)
            result.compared = f;
    }
    return result;
}

qint64 RunningCycle::writtenTenths(qint64 id) const
{
    if (id == 0 || kept_.cycles.isEmpty()) return 0;
    for (const Attempt& a : kept_.attempts) {
        if (a.id == id && a.cycle == kept_.cycles.back().cycle) return a.tenths;
    }
    return 0;
}

}  // namespace quorvane
