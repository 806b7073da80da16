// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Loading the current row of the book into the position and the line.

#include "training/trainer.h"

namespace quorvane {

void Trainer::LoadChess()
{
    controls_.lblBook.setCaption(QString::number(CurrentBook));
    controls_.lblPuzzle.setCaption(QString::number(CurrentPuzzle));

    PuzzleMissed = 0;
    LineFinished = false;
    // A line that ended on a castling king move without the rook's entry
    // left the follow-on set; it belongs to that line only.
    CastleFollowOn = 0;
    line.MoveIndex = 0;
    hintedAt_ = -1;

    SetStatus();

    line.load(adoGamesRS.field(QStringLiteral("Moves")));
    BoardGrid = Position::fromBoardText(adoGamesRS.field(QStringLiteral("Board")));
    loadSide();

    // A test with a move before shows the position before it until the
    // move is played; the marks of the last test's moves go (sides.cpp).
    painter.ShowCBoard(moveBeforeDue_ ? boardBefore_ : BoardGrid);
    testShownAt_ = toolkit_.timer();

    // However this test came (a click after check mate, a grid click,
    // Reset), a panel that still tells the user to click anywhere for the
    // next test would have the first click on this one judged as its move.
    if (controls_.lblTalk.caption().contains(QLatin1String(kNextTestInstruction)))
        Say(QStringLiteral("Click on the square that white should land on."));
    TestStarted();
    if (observer) observer->testLoaded();
}

}  // namespace quorvane
