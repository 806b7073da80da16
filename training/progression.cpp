// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Which test the user works on: set-up at start, skipping solved tests,
// the next test, the next book, and Reset. The current row of adoGamesRS is
// always the row of test CurrentPuzzle of book CurrentBook: whenever the
// record set moves, the number is taken from the row it moves to.

#include <QFontMetrics>
#include <optional>

#include "training/commandscope.h"
#include "training/trainer.h"

namespace quorvane {

void Trainer::OpenDatabase()
{
    adoGamesDB.close();
    adoGamesDB.open(ConnectionString);
    readTestSides();
}

void Trainer::OpenGameRecordSet()
{
    adoGamesRS.close();
    LoadBookRS();
    adoGamesRS.moveFirst();
}

void Trainer::OpenScoreRecordSet()
{
    adoScoresRS.close();
    LoadScoreRS();
    adoScoresRS.moveFirst();
}

void Trainer::LoadBookRS()
{
    adoGamesRS.open(bookQuery(CurrentBook), adoGamesDB);
}

void Trainer::LoadScoreRS()
{
    adoScoresRS.open(QString::fromLatin1(kScoreQuery), adoGamesDB);
}

void Trainer::SetGame()
{
    // A database set up anew starts with no attempt and no drill: whatever
    // ran before belonged to the connection that was closed, and a start-up
    // writes nothing.
    attempt_ = Attempt{};
    attemptRunning_ = false;
    LeaveDrill();
    painter.DrawRollUpBoard();
    CurrentBook = 1;
    CurrentPuzzle = 1;
    OpenDatabase();
    OpenGameRecordSet();
    followRow();
    OpenScoreRecordSet();
    takeHistory();
    // Without a single test in books 1 to 15 there is nothing to train on.
    if (!scores.anyTests(adoScoresRS))
        throw DatabaseError(adoGamesDB.fileName().toStdString() +
                            " holds no tests in books 1 to 15.");
    // Two different puzzles under one book and test would share every mark.
    if (const std::optional<TestNumber> shared = sharedTestNumber(adoGamesDB))
        throw DatabaseError(QStringLiteral("%1 holds two different puzzles as book %2, test %3; "
                                           "a mark could not tell them apart. Run "
                                           "quorvane-build --deduplicate in its folder to keep "
                                           "the puzzle added last for each test, with its mark.")
                                .arg(adoGamesDB.fileName())
                                .arg(shared->book)
                                .arg(shared->puzzle)
                                .toStdString());
    {
        CommandScope scope(settingUp_);
        checkForBookDoneAsRead();
    }
    CheckForOpenPuzzle();
    LoadChess();
    RefillScores();
    ScoreSheet::SetGameGrid(controls_.grid);
}

void Trainer::ActivateGame()
{
    PlaceGridCell(true);
    toolkit_.processEvents();
    Chat(QStringLiteral("Click the square where white will move to."));
    Chat(QString());
    // Unless the player moves the piece itself, as the preferences allow.
    Chat(preferences_.movePiece ? QStringLiteral("Or click the piece, then its square.")
                                : QStringLiteral("Do NOT click the piece that will move."));
    Chat(QString());
    Chat(QStringLiteral("<- Click on the Show button to see the answer."));
}

void Trainer::PlaceGridCell(bool giveFocus)
{
    controls_.grid.setRow(CurrentBook);
    controls_.grid.setCol(CurrentPuzzle);
    if (giveFocus) controls_.grid.setFocus();
}

void Trainer::followRow()
{
    if (adoGamesRS.eof()) return;
    bool number = false;
    const int puzzle = adoGamesRS.number(QStringLiteral("Puzzle"), &number);
    if (number) CurrentPuzzle = static_cast<std::int16_t>(puzzle);
}

void Trainer::RefillScores()
{
    scores.LoadScores(adoScoresRS, controls_.grid);
    markDueTests();
    PlaceGridCell(false);
}

void Trainer::CheckForOpenPuzzle()
{
    while (ScoreSheet::done(scores.PuzzleMarks(CurrentBook, CurrentPuzzle))) {
        if (CurrentPuzzle >= kTestsPerBook) {
            CurrentPuzzle = kTestsPerBook;
            return;
        }
        // A book with fewer tests than ten ends at its last row.
        if (adoGamesRS.position() + 1 >= adoGamesRS.rowCount()) return;
        adoGamesRS.moveNext();
        followRow();
    }
}

void Trainer::CheckForBookDone()
{
    adoScoresRS.requery();
    checkForBookDoneAsRead();
}

void Trainer::checkForBookDoneAsRead()
{
    toolkit_.processEvents();
    RefillScores();
    toolkit_.processEvents();
    for (int puzzle = 1; puzzle <= kTestsPerBook; ++puzzle) {
        if (scores.isOpen(CurrentBook, puzzle)) return;
    }
    if (observer) observer->bookDone(CurrentBook);
    CheckForAllDone();
}

void Trainer::CheckForAllDone()
{
    for (int book = 1; book <= kBooks; ++book) {
        for (int puzzle = 1; puzzle <= kTestsPerBook; ++puzzle) {
            if (!scores.isOpen(book, puzzle)) continue;
            CurrentBook = static_cast<std::int16_t>(book);
            CurrentPuzzle = 1;
            adoGamesRS.close();
            LoadBookRS();
            adoGamesRS.moveFirst();
            followRow();
            line.MoveIndex = 0;
            return;
        }
    }
    if (observer) observer->allBooksDone();
    // The cycle ends with the Reset that follows: what it came to is said
    // first. Setting the window up ends nothing, and says nothing more.
    const QString summary = settingUp_ ? QString() : cycleSummary();
    toolkit_.messageBox(summary.isEmpty() ? QStringLiteral("All Books Done!")
                                          : QStringLiteral("All Books Done!\n\n") + summary);
    // Setting the window up writes nothing: the player starts over with
    // Reset, or by the next test finished, which comes back here.
    if (settingUp_) {
        CurrentBook = 1;
        CurrentPuzzle = 1;
        adoGamesRS.close();
        LoadBookRS();
        adoGamesRS.moveFirst();
        followRow();
        line.MoveIndex = 0;
        return;
    }
    Reset();
}

void Trainer::SetNextPuzzle()
{
    adoGamesRS.moveNext();
    if (adoGamesRS.eof()) {
        toolkit_.processEvents();
        adoGamesRS.moveFirst();
        CurrentPuzzle = 1;
    } else {
        ++CurrentPuzzle;
    }
    followRow();
    line.MoveIndex = 0;
}

void Trainer::Delay(float WaitTime)
{
    toolkit_.waitProcessingEvents(WaitTime);
}

void Trainer::ResetCommand()
{
    if (busy()) return;
    CommandScope scope(CommandInProgress);
    Reset();
}

void Trainer::Reset()
{
    if (ResetInProgress) return;
    ResetInProgress = true;

    Surface& board = painter.PicBoard;
    board.fillBox(105, 105, 305, 165, paletteColour(0));
    board.fillBox(100, 100, 300, 160, paletteColour(11));
    board.outlineBox(100, 100, 300, 160, paletteColour(0));
    board.point(120, 120, paletteColour(15));
    board.setTextColour(paletteColour(0));
    const QString notice = QStringLiteral("Re-setting all moves. Please wait...");
    // The notice must fit its box, whatever fonts the desktop has.
    QFont font;
    font.setPixelSize(12);
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(notice) > 176)
        font.setPixelSize(font.pixelSize() - 1);
    board.setFont(font);
    board.drawText(notice);
    toolkit_.processEvents();

    ResetMarksAndCycle();

    toolkit_.processEvents();
    Delay(1);
    toolkit_.processEvents();
    Delay(1);

    SetGame();
    ActivateGame();
    LoadChess();
    RefillScores();
    toolkit_.repaintMainWindow();
    if (observer) observer->resetDone();

    ResetInProgress = false;
}

void Trainer::BookButtonClick(int /*index*/)
{
    if (busy()) return;
    CommandScope scope(CommandInProgress);
    toolkit_.messageBox(QStringLiteral("Checkmate book is loaded."));
}

}  // namespace quorvane
