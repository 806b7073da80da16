// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The drills. Drill Missed and Slow: the tests that the last finished cycle
// (or the running one, if none finished) missed, showed, or solved in more
// than twice its median time, in book and test order; a test leaves the
// queue after two clean solves in a row, and any other ending puts it at the
// back. Review Due: the tests due for review today or before, most overdue
// first, each once, however it goes (a test missed falls due again the next
// day). Drill attempts are recorded as such and change no mark.

#include <QDate>

#include "store/historyreader.h"
#include "training/commandscope.h"
#include "training/historyfigures.h"
#include "training/trainer.h"

namespace quorvane {

void Trainer::DrillCommand()
{
    if (busy()) return;
    CommandScope scope(CommandInProgress);
    if (drilling_) {
        // Leaving the drill: back to the test the user was on.
        TestLeft();
        LeaveDrill();
        adoGamesRS.close();
        CurrentBook = drillReturnBook_;
        CurrentPuzzle = drillReturnPuzzle_;
        loadDrillTest();
        return;
    }
    QVector<TestFigure> queue;
    try {
        queue = drillQueue(readHistory(adoGamesDB));
    } catch (const DatabaseError& error) {
        // Reading only: nothing is lost, the training goes on.
        toolkit_.messageBox(error.message());
        return;
    }
    if (queue.isEmpty()) {
        toolkit_.messageBox(QStringLiteral(
            "There is nothing to drill: no test of the last cycle was missed or slow."));
        return;
    }
    TestLeft();
    drillReturnBook_ = CurrentBook;
    drillReturnPuzzle_ = CurrentPuzzle;
    drill_.clear();
    for (const TestFigure& test : queue) drill_.append({test.book, test.puzzle, 0});
    drilling_ = true;
    reviewing_ = false;
    Say(QStringLiteral("Drill: click on the square that white should land on."));
    loadDrillTest();
}

void Trainer::ReviewDueCommand()
{
    if (busy()) return;
    if (drilling_) {
        // As the other drill's command: it leaves whichever drill runs.
        DrillCommand();
        return;
    }
    CommandScope scope(CommandInProgress);
    if (historyUnreadable_) {
        // Read again, to say why; a history that reads now is taken.
        try {
            readHistory(adoGamesDB);
        } catch (const DatabaseError& error) {
            toolkit_.messageBox(error.message());
            return;
        }
        takeHistory();
    }
    const QDate today = QDate::currentDate();
    const QVector<TestMemory> due = memories_.dueTests(today);
    if (due.isEmpty()) {
        QDate next;
        for (const TestMemory& memory : memories_.tests()) {
            if (!next.isValid() || memory.due < next) next = memory.due;
        }
        toolkit_.messageBox(
            next.isValid()
                ? QStringLiteral("There is nothing to review: no test is due today. The next "
                                 "review falls due on %1.")
                      .arg(next.toString(QStringLiteral("yyyy-MM-dd")))
                : QStringLiteral("There is nothing to review: no test has been tried yet."));
        return;
    }
    TestLeft();
    drillReturnBook_ = CurrentBook;
    drillReturnPuzzle_ = CurrentPuzzle;
    drill_.clear();
    for (const TestMemory& memory : due) drill_.append({memory.book, memory.puzzle, 0});
    drilling_ = true;
    reviewing_ = true;
    Say(QStringLiteral("Review: click on the square that white should land on."));
    loadDrillTest();
}

void Trainer::NextDrillTest()
{
    if (!drilling_ || drill_.isEmpty()) return;
    DrillEntry entry = drill_.takeFirst();
    const bool clean = attempt_.ended && attempt_.result == QLatin1String(kResultClean);
    entry.cleanInARow = clean ? entry.cleanInARow + 1 : 0;
    // A review is made once; its next one the model schedules.
    if (!reviewing_ && entry.cleanInARow < 2) drill_.append(entry);
    if (drill_.isEmpty()) {
        const bool reviewed = reviewing_;
        LeaveDrill();
        CurrentBook = drillReturnBook_;
        CurrentPuzzle = drillReturnPuzzle_;
        loadDrillTest();
        toolkit_.messageBox(
            reviewed ? QStringLiteral("Review done: every test due today was reviewed.")
                     : QStringLiteral("Drill done: every test was solved cleanly twice in a row."));
        return;
    }
    loadDrillTest();
}

void Trainer::LeaveDrill()
{
    drilling_ = false;
    reviewing_ = false;
    drill_.clear();
}

void Trainer::loadDrillTest()
{
    // The next test of the queue, or the test to go back to.
    while (true) {
        const int book = drilling_ ? drill_.front().book : CurrentBook;
        const int puzzle = drilling_ ? drill_.front().puzzle : CurrentPuzzle;
        adoGamesRS.close();
        CurrentBook = static_cast<std::int16_t>(book);
        LoadBookRS();
        adoGamesRS.moveFirst();
        while (!adoGamesRS.eof() && adoGamesRS.number(QStringLiteral("Puzzle")) != puzzle)
            adoGamesRS.moveNext();
        if (!adoGamesRS.eof()) break;
        // A test that is no longer in the collection is not drilled.
        if (drilling_) {
            drill_.removeFirst();
            if (!drill_.isEmpty()) continue;
            LeaveDrill();
            CurrentBook = drillReturnBook_;
            CurrentPuzzle = drillReturnPuzzle_;
            continue;
        }
        adoGamesRS.moveFirst();
        break;
    }
    followRow();
    line.MoveIndex = 0;
    LoadChess();
    adoScoresRS.requery();
    RefillScores();
    PlaceGridCell(false);
}

void Trainer::showDrillStatus()
{
    controls_.lblStatus.setCaption(QStringLiteral("Drill"));
    controls_.lblStatus.setForeColor(paletteColour(14));
    Chat(QStringLiteral("%1: %2 left.")
             .arg(reviewing_ ? QStringLiteral("Review") : QStringLiteral("Drill"))
             .arg(drill_.size()));
    if (observer) observer->drillProgress(static_cast<int>(drill_.size()));
}

}  // namespace quorvane
