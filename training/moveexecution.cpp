// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Moving the line forward: judging the clicked square against the next
// entry, playing the user's move and black's replies with the sliding
// animation, and noticing the end of the line.

#include "chess/chessrules.h"
#include "training/solverjudge.h"
#include "training/trainer.h"

namespace quorvane {

namespace {

// The king moves after which the line's next entry is the rook's move of the
// castling, played at once before black's reply.
bool isCastlingKingMove(const MoveEntry& move, QChar piece, const MoveEntry& following)
{
    struct Castling {
        int r1, c1, r2, c2;
        char16_t king;
    };
    static constexpr Castling kCastlings[] = {
        {1, 5, 1, 3, u'c'},
        {1, 4, 1, 6, u'C'},
        {1, 4, 1, 2, u'C'},
    };
    for (const Castling& c : kCastlings) {
        if (move.r1 == c.r1 && move.c1 == c.c1 && move.r2 == c.r2 && move.c2 == c.c2 &&
            piece == QChar(c.king))
            return true;
    }
    // White's king side counts too when the rook's move follows it.
    return move.r1 == 1 && move.c1 == 5 && move.r2 == 1 && move.c2 == 7 && piece == u'c' &&
           following.text == QStringLiteral("1816");
}

}  // namespace

void Trainer::dochessmove()
{
    const MoveEntry entry = line.next();
    // The piece the user moved, if any, counts for this judging alone: the
    // right move after a miss is the program's.
    const bool chosenPieceMoves =
        ChosenX == 0 || (entry.startX() == ChosenX && entry.startY() == ChosenY);
    ChosenX = ChosenY = 0;

    // The line ended with a reply: this click leaves for the next test. An
    // entry that is no playable move ends the line the same way.
    if (entry.isReplyEnd() || !entry.isMove()) {
        TestEnded(nullptr);
        if (drilling_) {
            NextDrillTest();
            return;
        }
        SetNextPuzzle();
        if (ScoreSheet::done(scores.PuzzleMarks(CurrentBook, CurrentPuzzle))) {
            CheckForBookDone();
            CheckForOpenPuzzle();
        }
        LoadChess();
        // The new test has not been judged: its stored miss is no miss of
        // this click.
        CurrentStatus.clear();
        PlaceGridCell(true);
        return;
    }

    if (isCastlingKingMove(entry, BoardGrid(entry.r1, entry.c1), line.peek())) CastleFollowOn = 1;

    if (!entry.landsOn(ClickX, ClickY) || !chosenPieceMoves) {
        --line.MoveIndex;
        // The right square with the wrong piece is said as such.
        const bool wrongPiece = entry.landsOn(ClickX, ClickY);
        Say(wrongPiece ? QStringLiteral("Another piece moves there.")
                       : QStringLiteral("White will not land there."));
        if (observer && wrongPiece) observer->wrongPiece(ClickX, ClickY);
        if (observer && !wrongPiece) observer->wrongSquare(ClickX, ClickY);
        AttemptWrongSquare();
        SetXStatus();
        return;
    }

    // The program's move in the user's place, after a miss, is named.
    Say(rightMoveName_.isEmpty() ? QStringLiteral("Good!")
                                 : QStringLiteral("White plays %1.").arg(rightMoveName_));
    if (observer) observer->movePlayed(BoardGrid, entry);
    MovesPlaying(true);

    // The user's move.
    DestX = static_cast<std::int16_t>(entry.endX());
    DestY = static_cast<std::int16_t>(entry.endY());
    QChar piece = BoardGrid(entry.r1, entry.c1);
    painter.setMarkedSquares({{entry.r1, entry.c1}, {entry.r2, entry.c2}});
    BoardGrid(entry.r1, entry.c1) = kEmptySquare;
    painter.ShowCBoard(BoardGrid);
    toolkit_.processEvents();
    animator.MovePiece(entry.startX(), entry.startY(), DestX, DestY, piece);
    BoardGrid(entry.r2, entry.c2) = piece;
    painter.ShowCBoard(BoardGrid);
    toolkit_.processEvents();
    // A pawn that reaches the last row becomes a queen of its colour.
    if (entry.r2 == 8 && BoardGrid(entry.r2, entry.c2) == u'p') BoardGrid(entry.r2, entry.c2) = u'q';
    if (entry.r2 == 8 && BoardGrid(entry.r2, entry.c2) == u'P') BoardGrid(entry.r2, entry.c2) = u'Q';
    BoardGrid(entry.r1, entry.c1) = kEmptySquare;
    painter.ShowCBoard(BoardGrid);

    // Black's replies; after a castling king move, the rook's move first.
    for (;;) {
        const MoveEntry reply = line.next();
        if (!reply.isMove()) {
            LineFinished = true;
            // Solved without a miss: the mark is stored now, not when the
            // user leaves the test, so neither the end of the program nor
            // another command can lose it; the status label shows it, as it
            // shows every mark stored for the test on the board.
            MovesPlaying(false);
            TestEnded(PuzzleMissed == 0 ? kMarkDone : nullptr);
            if (PuzzleMissed == 0) SetStatus();
            return;
        }
        Say(QStringLiteral("Black moves..."));
        if (observer) observer->movePlayed(BoardGrid, reply);
        toolkit_.processEvents();
        DestX = static_cast<std::int16_t>(reply.endX());
        DestY = static_cast<std::int16_t>(reply.endY());
        piece = BoardGrid(reply.r1, reply.c1);
        // Black's reply is marked beside white's move; a castling rook's
        // move belongs to its king's.
        if (CastleFollowOn != 1) {
            auto marks = painter.markedSquares();
            marks.insert(marks.end(), {{reply.r1, reply.c1}, {reply.r2, reply.c2}});
            painter.setMarkedSquares(std::move(marks));
        }
        BoardGrid(reply.r1, reply.c1) = kEmptySquare;
        painter.ShowCBoard(BoardGrid);
        toolkit_.processEvents();
        BoardGrid(reply.r2, reply.c2) = piece;
        animator.MovePiece(reply.startX(), reply.startY(), DestX, DestY, piece);
        BoardGrid(reply.r1, reply.c1) = kEmptySquare;
        painter.ShowCBoard(BoardGrid);
        if (CastleFollowOn != 1) break;
        CastleFollowOn = 0;
    }
    MovesPlaying(false);
    Say(QStringLiteral("Ready."));
}

bool Trainer::followSolverLine(const QStringList& entries)
{
    const int first = line.MoveIndex + 1;
    if (first + entries.size() > kMoveListSize) return false;
    int i = first;
    for (const QString& entry : entries) line.MoveList[i++] = entry + u' ';
    // A blank entry after white's mate ends the line.
    for (; i <= kMoveListSize; ++i) line.MoveList[i] = QString(5, u' ');
    return true;
}

void Trainer::slideTo(const MoveEntry& move, const Position& after)
{
    const QChar piece = BoardGrid(move.r1, move.c1);
    BoardGrid(move.r1, move.c1) = kEmptySquare;
    painter.ShowCBoard(BoardGrid);
    toolkit_.processEvents();
    animator.MovePiece(move.startX(), move.startY(), move.endX(), move.endY(), piece);
    BoardGrid = after;
    painter.ShowCBoard(BoardGrid);
    toolkit_.processEvents();
}

void Trainer::explainMiss(SquareVerdict& verdict)
{
    solverJudge().refute(verdict);
    QString text;
    if (verdict.kind == SquareVerdict::Unreachable) {
        text = QStringLiteral("No white piece can move to %1.")
                   .arg(chess::squareName((8 - ClickY) * 8 + ClickX - 1));
    } else if (verdict.kind == SquareVerdict::Refuted && verdict.stalemate) {
        text = QStringLiteral("%1? Stalemate: no mate in %2.")
                   .arg(verdict.wrongName)
                   .arg(verdict.movesLeft);
    } else if (verdict.kind == SquareVerdict::Refuted) {
        text = QStringLiteral("%1? Black answers %2: no mate in %3.")
                   .arg(verdict.wrongName, verdict.answerName)
                   .arg(verdict.movesLeft);
    }
    if (text.isEmpty()) return;
    Chat(text);
    missNotes_ << text;
    if (observer) observer->missExplained(text);
    if (verdict.kind != SquareVerdict::Refuted) return;

    // The wrong move and black's answer, on the board for a moment, then
    // taken back; their squares are marked while they stand.
    MovesPlaying(true);
    const Position before = BoardGrid;
    const auto marksBefore = painter.markedSquares();
    const MoveEntry& wrong = verdict.wrongEntry;
    painter.setMarkedSquares({{wrong.r1, wrong.c1}, {wrong.r2, wrong.c2}});
    slideTo(wrong, verdict.afterWrong);
    if (!verdict.stalemate) {
        Delay(0.3f);
        const MoveEntry& answer = verdict.answerEntry;
        painter.setMarkedSquares({{wrong.r1, wrong.c1},
                                  {wrong.r2, wrong.c2},
                                  {answer.r1, answer.c1},
                                  {answer.r2, answer.c2}});
        slideTo(answer, verdict.afterAnswer);
    }
    Delay(1.5f);
    BoardGrid = before;
    painter.setMarkedSquares(marksBefore);
    painter.ShowCBoard(BoardGrid);
    toolkit_.processEvents();
    MovesPlaying(false);
}

}  // namespace quorvane
