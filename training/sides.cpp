// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The side a test is seen from, and the opponent's move before it. A test
// of black's is stored as its mirror; the view draws and names it as the
// preferences say. Where the source knows the move that led to the test,
// the test starts from the position before it: once the command that
// loaded it is over, the opponent's piece slides after a short pause, and
// its two squares stay marked, as the last move's are, until the player's
// first move.

#include <QFileInfo>

#include "training/commandscope.h"
#include "training/trainer.h"

namespace quorvane {

void Trainer::readTestSides()
{
    sides_ = quorvane::readTestSides(QFileInfo(adoGamesDB.fileName()).absolutePath());
}

void Trainer::loadSide()
{
    const TestSide side = sides_.value({CurrentBook, CurrentPuzzle});
    const SideView view(side.black, preferences_.boardSide);
    // The panel may already say what to do on this test, in the words of
    // the last one: turned into this one's. Naming the board in true
    // colours is its own inverse.
    if (view.trueColours() != view_.trueColours())
        controls_.lblTalk.setCaption(
            SideView(true, BoardSide::SideToMove).named(controls_.lblTalk.caption()));
    view_ = view;
    painter.setView(view_);
    painter.setMarkedSquares({});
    moveBefore_ = side.moveBefore.isEmpty() ? MoveEntry() : MoveEntry::parse(side.moveBefore);
    boardBefore_ = Position::fromBoardText(side.boardBefore);
    moveBeforeDue_ = moveBefore_.isMove();
    if (!moveBeforeDue_) moveBefore_ = MoveEntry();
}

void Trainer::leaveMoveBefore()
{
    // Its squares stay marked until the player's move marks its own.
    moveBeforeDue_ = false;
}

void Trainer::sideChosen()
{
    if (!adoGamesRS.isOpen() || adoGamesRS.eof()) return;
    const SideView view(sides_.value({CurrentBook, CurrentPuzzle}).black, preferences_.boardSide);
    if (view == view_) return;
    if (view.trueColours() != view_.trueColours())
        controls_.lblTalk.setCaption(
            SideView(true, BoardSide::SideToMove).named(controls_.lblTalk.caption()));
    view_ = view;
    painter.setView(view_);
    painter.ShowCBoard(moveBeforeDue_ ? boardBefore_ : BoardGrid);
}

void Trainer::PlayDueMoveBefore()
{
    if (!moveBeforeDue_ || busy()) return;
    CommandScope scope(CommandInProgress);
    playMoveBefore();
}

void Trainer::MoveBeforeClick()
{
    if (!hasMoveBefore() || busy() || LineFinished || line.MoveIndex != 0) return;
    CommandScope scope(CommandInProgress);
    painter.setMarkedSquares({});
    painter.ShowCBoard(boardBefore_);
    playMoveBefore();
}

void Trainer::playMoveBefore()
{
    moveBeforeDue_ = false;
    MovesPlaying(true);
    toolkit_.waitProcessingEvents(preferences_.moveBeforePause / 1000.0);
    const MoveEntry move = moveBefore_;
    Position sliding = boardBefore_;
    const QChar piece = sliding(move.r1, move.c1);
    sliding(move.r1, move.c1) = kEmptySquare;
    painter.ShowCBoard(sliding);
    toolkit_.processEvents();
    animator.MovePiece(move.startX(), move.startY(), move.endX(), move.endY(), piece);
    // The test's own position: a capture taken, a castling's rook, a pawn
    // promoted.
    painter.setMarkedSquares({{move.r1, move.c1}, {move.r2, move.c2}});
    painter.ShowCBoard(BoardGrid);
    MovesPlaying(false);
    if (observer) observer->moveBeforePlayed(boardBefore_, move);
}

}  // namespace quorvane
