// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The running cycle and the tests due for review, as the main window shows
// them. Both come from the history, read once when the database is set up
// (at start, after a switch and after Reset) and then kept up to date by
// every attempt written, so that a solve or a miss reads nothing.

#include <QDateTime>
#include <cmath>

#include "store/historyreader.h"
#include "training/cycletext.h"
#include "training/trainer.h"

namespace quorvane {

void Trainer::setPreferences(const Preferences& preferences)
{
    const bool rescheduled = preferences.retention != preferences_.retention;
    preferences_ = preferences;
    sideChosen();
    if (!rescheduled || !adoGamesDB.isOpen()) return;
    takeHistory();
    if (adoScoresRS.isOpen()) RefillScores();
}

void Trainer::takeHistory()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    memories_ = TestMemories(preferences_.retention);
    try {
        const History stored = readHistory(adoGamesDB);
        cycle_.take(stored, now);
        memories_.replay(stored);
        historyUnreadable_ = false;
    } catch (const DatabaseError&) {
        // Training goes on without them; Statistics says what is wrong.
        cycle_.take(History{}, now);
        memories_.replay(History{});
        historyUnreadable_ = true;
    }
}

bool Trainer::isDue(int book, int puzzle) const
{
    const TestMemory* memory = memories_.find(book, puzzle);
    return memory && memory->isDue(QDate::currentDate());
}

void Trainer::markDueTests()
{
    for (const TestMemory& memory : memories_.dueTests(QDate::currentDate())) {
        if (scores.PuzzleMarks(memory.book, memory.puzzle) != QLatin1String(kMarkAbsent))
            controls_.grid.setDue(memory.book, memory.puzzle, true);
    }
}

CycleProgress Trainer::cycleProgress()
{
    CycleProgress p;
    for (int book = 1; book <= kBooks; ++book) {
        for (int puzzle = 1; puzzle <= kTestsPerBook; ++puzzle) {
            const QString mark = scores.PuzzleMarks(book, puzzle);
            if (mark == QLatin1String(kMarkAbsent)) continue;
            ++p.tests;
            if (ScoreSheet::done(mark)) ++p.done;
        }
    }
    // The test just solved is stored as done; the marks are read again
    // when the player goes on.
    if (LineFinished && PuzzleMissed == 0 && !drilling_ &&
        !ScoreSheet::done(scores.PuzzleMarks(CurrentBook, CurrentPuzzle)))
        ++p.done;
    if (historyUnreadable_) {
        p.historyUnreadable = true;
        return p;
    }
    const RunningFigures figures = cycle_.figures(QDateTime::currentDateTimeUtc());
    if (figures.running.cycle > 0) p.cycle = figures.running.cycle;
    p.tenths = figures.running.totalTenths;
    // The attempt under way, with its time up to now in place of the time
    // written when it was missed.
    if (attemptRunning_ && !attempt_.drill &&
        (attempt_.cycle == 0 || attempt_.cycle == figures.running.cycle))
        p.tenths += std::lround(thinkingSeconds() * 10) - cycle_.writtenTenths(attempt_.id);
    if (figures.compared) {
        p.comparedCycle = figures.compared->cycle;
        p.targetTenths = figures.compared->totalTenths / 2;
    }
    return p;
}

QString Trainer::cycleSummary()
{
    if (historyUnreadable_) return QString();
    const RunningFigures figures = cycle_.figures(QDateTime::currentDateTimeUtc());
    if (figures.running.cycle == 0) return QString();
    DueSoon due;
    const QVector<int> perDay = dueByDay(memories_, QDate::currentDate(), due.days + 1);
    due.today = perDay.value(0);
    for (int day = 1; day < perDay.size(); ++day) due.nextDays += perDay[day];
    return cycleSummaryText(figures, due);
}

}  // namespace quorvane
