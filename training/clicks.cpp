// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Board clicks: the pointer becomes a square, the square is judged, and after
// a miss the program judges the right square in the user's place (or leaves
// it to the user, as the preferences say). A square that is not the line's
// is the exact solver's to judge: one that still mates in time is right, and
// black's refutation of one that does not is shown after the miss. After
// check mate the next click leaves the finished test.

#include "training/commandscope.h"
#include "training/solverjudge.h"
#include "training/trainer.h"

namespace quorvane {

namespace {

// The square under a pointer, or 0 for the frame strips, the margins and the
// one-pixel seams between squares: 45 pixels of each 46 count.
int squareAt(int pixel)
{
    for (int n = 1; n <= 8; ++n) {
        if (46 * (n - 1) + 21 < pixel && pixel < 46 * (n - 1) + 67) return n;
    }
    return 0;
}

}  // namespace

void Trainer::BoardMouseDown(int x, int y)
{
    if (dropsInput()) return;
    CommandScope scope(CommandInProgress);

    if (LineFinished) {
        leaveFinishedTest();
        return;
    }

    const int X = squareAt(x);
    const int Y = squareAt(y);
    if (X == 0 || Y == 0) {
        CurrentStatus.clear();
        return;
    }
    // The square drawn there, on the stored board.
    const QPoint square = view_.storedOfDrawn(QPoint(X, Y));
    judgeSquare(square.x(), square.y());
}

void Trainer::judgeSquare(int x, int y)
{
    ClickX = static_cast<std::int16_t>(x);
    ClickY = static_cast<std::int16_t>(y);
    CurrentStatus.clear();
    leaveMoveBefore();
    // The solver judges what the line does not name: another square, or
    // another piece moved by the player to the line's square.
    const MoveEntry next = line.peek();
    const bool linesOwn = next.landsOn(x, y) && (ChosenX == 0 || (next.startX() == ChosenX &&
                                                                  next.startY() == ChosenY));
    SquareVerdict verdict;
    if (!linesOwn) verdict = solverJudge().judge(BoardGrid, line, x, y, ChosenX, ChosenY);
    // Another move that mates in time: the line follows it from here.
    if (verdict.kind == SquareVerdict::Mates) followSolverLine(verdict.entries);
    for (;;) {
        dochessmove();
        painter.ShowCBoard(BoardGrid);
        if (LineFinished) DrawBox();
        if (CurrentStatus != QLatin1String(kMarkMissed)) break;
        // A miss: why, when the solver can tell. Then the player looks
        // again, when the preferences say so; otherwise the right square is
        // judged next, which plays the move, named.
        explainMiss(verdict);
        verdict = SquareVerdict{};
        if (preferences_.findMoveAfterMiss) {
            // The explanation stands above it already.
            missNotes_.clear();
            Chat(QStringLiteral("Try again."));
            if (observer) observer->tryAgain();
            break;
        }
        GetRightMove();
        rightMoveName_ = solverJudge().nextMoveName(BoardGrid, line);
        if (!rightMoveName_.isEmpty())
            missNotes_ << QStringLiteral("White plays %1.").arg(rightMoveName_);
        ClickX = RightX;
        ClickY = RightY;
        CurrentStatus.clear();
    }
    // The panel keeps the lesson of a miss under its last words.
    for (const QString& note : std::as_const(missNotes_)) Chat(note);
    missNotes_.clear();
    rightMoveName_.clear();
    CurrentStatus.clear();
}

void Trainer::leaveFinishedTest()
{
    Say(QStringLiteral("Click on the square that white should land on."));
    LineFinished = false;
    if (drilling_) {
        NextDrillTest();
        return;
    }
    // The done mark was stored when the line ended (dochessmove); the marks
    // are read again before the next test is chosen, so the test just solved
    // counts as done, also when it is the only test of its book and the
    // next test would be itself.
    adoScoresRS.requery();
    RefillScores();
    SetNextPuzzle();
    if (ScoreSheet::done(scores.PuzzleMarks(CurrentBook, CurrentPuzzle))) {
        checkForBookDoneAsRead();
        CheckForOpenPuzzle();
    }
    LoadChess();
    adoScoresRS.close();
    LoadScoreRS();
    toolkit_.processEvents();
    RefillScores();
    PlaceGridCell(true);
}

void Trainer::GetRightMove()
{
    const MoveEntry next = line.peek();
    RightX = static_cast<std::int16_t>(next.endX());
    RightY = static_cast<std::int16_t>(next.endY());
}

void Trainer::DrawBox()
{
    Say(QStringLiteral("Check Mate!"));
    Chat(QString::fromLatin1(kNextTestInstruction));
    if (observer) observer->checkMate();
    toolkit_.processEvents();
    const QPoint corner = painter.squareCorner(DestX, DestY);
    const int x0 = corner.x() - 20;
    const int y0 = corner.y() - 20;
    painter.PicBoard.outlineBox(x0 + 20, y0 + 20, x0 + 65, y0 + 65, paletteColour(8));
}

void Trainer::PieceMoved(int fromX, int fromY, int x, int y)
{
    if (dropsInput()) return;
    if (LineFinished) {
        BoardMouseDown(46 * x - 3, 46 * y - 3);
        return;
    }
    CommandScope scope(CommandInProgress);
    ChosenX = static_cast<std::int16_t>(fromX);
    ChosenY = static_cast<std::int16_t>(fromY);
    judgeSquare(x, y);
}

void Trainer::RefuseMove(const QString& why, int x, int y, int fromX, int fromY)
{
    if (dropsInput()) return;
    // After the mate any square goes on; and a board made by hand may break
    // the rules where its line does not.
    const MoveEntry next = line.peek();
    const bool lines = next.isMove() && next.landsOn(x, y) &&
                       (fromX == 0 || (next.startX() == fromX && next.startY() == fromY));
    if (LineFinished || lines) {
        // A click where the square is drawn.
        const QPoint drawn = view_.drawnSquare(QPoint(x, y));
        if (fromX == 0)
            BoardMouseDown(46 * drawn.x() - 3, 46 * drawn.y() - 3);
        else
            PieceMoved(fromX, fromY, x, y);
        return;
    }
    CommandScope scope(CommandInProgress);
    Say(why);
    if (observer) observer->moveRefused(why);
}

}  // namespace quorvane
