// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A click on the score grid chooses the book of the clicked row; the
// progression then chooses the test, starting after the book's first.

#include "training/commandscope.h"
#include "training/trainer.h"

namespace quorvane {

void Trainer::GridMouseDown()
{
    // The grid made the clicked cell current before the click came here; an
    // ignored click puts it back on the test on the board.
    if (busy()) {
        PlaceGridCell(false);
        return;
    }
    CommandScope scope(CommandInProgress);

    const int book = controls_.grid.row();
    // Only a book row that holds tests is a choice; anything else leaves the
    // current test in place, and the grid's cell goes back to it.
    if (book < 1 || book > kBooks || !scores.bookHasTests(book)) {
        PlaceGridCell(false);
        return;
    }

    LeaveDrill();
    adoGamesRS.close();
    CurrentBook = static_cast<std::int16_t>(book);
    CurrentPuzzle = 1;
    LoadBookRS();
    SetNextPuzzle();
    CheckForBookDone();
    CheckForOpenPuzzle();
    LoadChess();
    PlaceGridCell(false);
}

}  // namespace quorvane

namespace quorvane {

void Trainer::ChooseTest(int book, int puzzle)
{
    if (busy()) return;
    CommandScope scope(CommandInProgress);
    if (book < 1 || book > kBooks || !scores.bookHasTests(book)) return;

    LeaveDrill();
    adoGamesRS.close();
    CurrentBook = static_cast<std::int16_t>(book);
    LoadBookRS();
    adoGamesRS.moveFirst();
    while (!adoGamesRS.eof() && adoGamesRS.number(QStringLiteral("Puzzle")) != puzzle)
        adoGamesRS.moveNext();
    // A test no longer in the book: the book is chosen as on the grid.
    if (adoGamesRS.eof()) {
        adoGamesRS.moveFirst();
        CurrentPuzzle = 1;
        SetNextPuzzle();
        CheckForBookDone();
        CheckForOpenPuzzle();
    } else {
        followRow();
        line.MoveIndex = 0;
        adoScoresRS.requery();
        RefillScores();
    }
    LoadChess();
    PlaceGridCell(false);
}

}  // namespace quorvane
