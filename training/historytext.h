// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The attempt history as text: times as the statistics window shows them,
// and the lines quorvane-history prints.

#include <QString>

#include "store/history.h"
#include "training/fsrs.h"
#include "training/historyfigures.h"

namespace quorvane {

// "12:05" for seconds as minutes and seconds, "1:02:05" past an hour.
QString durationText(double seconds);

// The export's lines: a cycle's figures (with the header above them), and
// a finished attempt as a line of CSV (with its header).
QString cycleLineHeader();
QString cycleLine(const CycleFigures& figures);
inline constexpr const char* kAttemptCsvHeader =
    "cycle,book,test,started,seconds,result,wrong,drill";
QString attemptCsvLine(const Attempt& attempt);
// The lines of the due list, separated by tabs: a reviewed test's due day
// (local), stability in days, difficulty and reviews (with the header
// above them), and the totals below: "due today\t2\toverdue\t3\tnew\t145".
QString dueLineHeader();
QString dueLine(const TestMemory& memory);
QString dueTotalsLine(const DueCounts& counts);
// A field of CSV as RFC 4180 writes it: quoted, with its quotes doubled,
// when it holds a comma, a quote or a line break.
QString csvField(const QString& text);

}  // namespace quorvane
