// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The drill: the tests that the last finished cycle (or the running one, if
// none finished) missed, showed, or solved in more than twice its median
// time, in book and test order. A test leaves the queue after two clean
// solves in a row; any other ending puts it at the back. Drill attempts are
// recorded as such and change no mark.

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
        drilling_ = false;
        drill_.clear();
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
    Say(QStringLiteral("Drill: click on the square that white should land on."));
    loadDrillTest();
}

void Trainer::NextDrillTest()
{
    if (!drilling_ || drill_.isEmpty()) return;
    DrillEntry entry = drill_.takeFirst();
    const bool clean = attempt_.ended && attempt_.result == QLatin1String(kResultClean);
    entry.cleanInARow = clean ? entry.cleanInARow + 1 : 0;
    if (entry.cleanInARow < 2) drill_.append(entry);
    if (drill_.isEmpty()) {
        drilling_ = false;
        CurrentBook = drillReturnBook_;
        CurrentPuzzle = drillReturnPuzzle_;
        loadDrillTest();
        toolkit_.messageBox(
            QStringLiteral("Drill done: every test was solved cleanly twice in a row."));
        return;
    }
    loadDrillTest();
}

void Trainer::LeaveDrill()
{
    drilling_ = false;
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
            drilling_ = false;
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
    Chat(QStringLiteral("Drill: %1 left.").arg(drill_.size()));
    if (observer) observer->drillProgress(static_cast<int>(drill_.size()));
}

}  // namespace quorvane
