// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "training/cycletext.h"

#include <QStringList>
#include <cmath>

#include "training/historytext.h"

namespace quorvane {

namespace {

QString counted(qint64 n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

QString clock(qint64 tenths)
{
    return durationText(double(tenths) / 10.0);
}

}  // namespace

QString minutesInWords(qint64 tenths)
{
    // Whole seconds first, as the clock shows them.
    const qint64 minutes = (std::max<qint64>(0, tenths) + 5) / 10 / 60;
    if (minutes == 0) return QStringLiteral("under a minute");
    const qint64 hours = minutes / 60;
    QStringList parts;
    if (hours > 0) parts << counted(hours, "hour", "hours");
    if (minutes % 60 > 0) parts << counted(minutes % 60, "minute", "minutes");
    return parts.join(u' ');
}

QString cycleProgressText(const CycleProgress& p)
{
    const QString done = QStringLiteral("%1 of %2 done").arg(p.done).arg(p.tests);
    if (p.historyUnreadable) return done;
    QString text = QStringLiteral("Cycle %1: %2, %3").arg(p.cycle).arg(done, clock(p.tenths));
    if (p.comparedCycle) text += QStringLiteral(", target ") + clock(p.targetTenths);
    return text;
}

QString cycleProgressWords(const CycleProgress& p)
{
    const QString done = QStringLiteral("%1 of %2 tests done").arg(p.done).arg(p.tests);
    if (p.historyUnreadable) return done + u'.';
    QString words = QStringLiteral("Cycle %1: %2, %3 so far; ")
                        .arg(p.cycle)
                        .arg(done, minutesInWords(p.tenths));
    if (p.comparedCycle)
        words += QStringLiteral("the target is %1, half of cycle %2's time.")
                     .arg(minutesInWords(p.targetTenths))
                     .arg(p.comparedCycle);
    else
        words += QStringLiteral("no cycle before it sets a target.");
    return words;
}

QString cycleSummaryText(const RunningFigures& figures, const std::optional<DueSoon>& due)
{
    const CycleFigures& c = figures.running;
    QStringList lines;
    QString done = QStringLiteral("Cycle %1: %2 in %3")
                       .arg(c.cycle)
                       .arg(counted(c.testsDone, "test", "tests"), clock(c.totalTenths));
    if (c.cleanPercent) done += QStringLiteral(", %1 % clean").arg(std::lround(*c.cleanPercent));
    lines << done + u'.';
    if (figures.compared) {
        const CycleFigures& before = *figures.compared;
        const qint64 target = before.totalTenths / 2;
        QString against = QStringLiteral("Against cycle %1 (%2): ")
                              .arg(before.cycle)
                              .arg(clock(before.totalTenths));
        const long change = c.changePercent ? std::lround(*c.changePercent) : 0;
        against += change < 0   ? QStringLiteral("%1 % less time").arg(-change)
                   : change > 0 ? QStringLiteral("%1 % more time").arg(change)
                                : QStringLiteral("the same time");
        against += QStringLiteral("; the target of %1 %2.")
                       .arg(clock(target), c.totalTenths <= target ? QStringLiteral("met")
                                                                   : QStringLiteral("not met"));
        lines << against;
    } else {
        lines << QStringLiteral("No cycle before it to compare with.");
    }
    if (due)
        lines << QStringLiteral("Due for review: %1 today, %2 more in the next %3 days.")
                     .arg(counted(due->today, "test", "tests"))
                     .arg(due->nextDays)
                     .arg(due->days);
    return lines.join(u'\n');
}

}  // namespace quorvane
