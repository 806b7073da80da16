// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The training session of the main window: the database and its record
// sets, the current book and test, the position and the line, the marks of
// all tests, the painter and the animation, and every procedure that drills
// the user. The window owns the controls and routes their events here; this
// class holds no widget.
//
// The procedures keep the program's own names, so they can be read against
// its documents; each source file of this folder holds one group of them:
// progression.cpp (tests, books, Reset), loader.cpp (a test onto the board),
// moveexecution.cpp (the line played), clicks.cpp (board clicks judged),
// showme.cpp (Show), panel.cpp (instructions and status line),
// gridchoice.cpp (a book chosen on the score grid), attempts.cpp (every
// attempt timed and recorded, Reset's cycles), drill.cpp (the drills),
// progress.cpp (the running cycle and the tests due, as the window shows
// them), sides.cpp (the side the test is seen from, and the opponent's move
// before it).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "display/animation.h"
#include "display/boardpainter.h"
#include "position/formats.h"
#include "position/sideview.h"
#include "scores/scoresheet.h"
#include "store/database.h"
#include "store/historywriter.h"
#include "store/testsides.h"
#include "toolkit/toolkit.h"
#include "training/preferences.h"
#include "training/fsrs.h"
#include "training/runningcycle.h"

namespace quorvane {

class SolverJudge;
struct SquareVerdict;

// What the panel says when the next click brings the next test.
inline constexpr const char* kNextTestInstruction =
    "Click anywhere on the board for the next test.";

// Told of each step of the training as it happens, for a screen reader:
// the window words the steps of one command and speaks them once it is over.
class TrainingObserver {
public:
    virtual ~TrainingObserver() = default;
    // Screen square (x, y) was not the destination of the user's move.
    virtual void wrongSquare(int /*x*/, int /*y*/) {}
    // The user moved another piece than the line's to screen square (x, y),
    // the line's destination.
    virtual void wrongPiece(int /*x*/, int /*y*/) {}
    // After a miss the position stays: the user looks for the move again.
    virtual void tryAgain() {}
    // A move of the line is played on `before`: the user's (or the program's
    // in the user's place), a castling rook's, or black's reply.
    virtual void movePlayed(const Position& /*before*/, const MoveEntry& /*move*/) {}
    // The line ended with the user's move.
    virtual void checkMate() {}
    // A wrong square explained before the right move is played: "Qh5? Black
    // answers Kf8: no mate in 2." or "No white piece can move to e5."
    virtual void missExplained(const QString& /*text*/) {}
    // Show framed screen square (x, y).
    virtual void answerShown(int /*x*/, int /*y*/) {}
    // A typed move was refused, and why.
    virtual void moveRefused(const QString& /*why*/) {}
    // Hint framed the piece on screen square (x, y), the one white moves.
    virtual void pieceHinted(int /*x*/, int /*y*/) {}
    // A test is on the board, ready for its first click.
    virtual void testLoaded() {}
    // The opponent's move before the test was played on `before`.
    virtual void moveBeforePlayed(const Position& /*before*/, const MoveEntry& /*move*/) {}
    // Every test of `book` is done.
    virtual void bookDone(int /*book*/) {}
    // Every test of every book is done; a reset follows.
    virtual void allBooksDone() {}
    // Every test is new again.
    virtual void resetDone() {}
    // `left` tests remain in the drill's queue.
    virtual void drillProgress(int /*left*/) {}
};

// The controls of the main window that the training logic writes to.
struct TrainerControls {
    Label& lblBook;
    Label& lblPuzzle;
    Label& lblStatus;
    Label& lblTalk;
    ScoreGrid& grid;
};

class Trainer {
public:
    Trainer(Toolkit& toolkit, TrainerControls controls, const SpriteSet& sprites);
    ~Trainer();

    // --- Entry points routed from the main window's events --------------
    // Load of the main window.
    void SetGame();
    // Every activation of the main window.
    void ActivateGame();
    // Mouse-down on the board, in board pixels.
    void BoardMouseDown(int x, int y);
    // Click of the Show button.
    void ShowMeClick();
    // The user moved the piece on screen square (fromX, fromY) to (x, y)
    // (as the preferences allow): judged as a click on (x, y), where another
    // piece than the line's is a miss.
    void PieceMoved(int fromX, int fromY, int x, int y);
    // A move to screen square (x, y) that the position does not allow,
    // typed whole or of the piece on (fromX, fromY): refused with `why`,
    // and no miss. The line's own move is judged all the same.
    void RefuseMove(const QString& why, int x, int y, int fromX = 0, int fromY = 0);
    // Click of the Hint button: the first frames the piece white moves,
    // the next one its square, as Show does.
    void HintClick();
    // Mouse-down on the score grid (its current row is the book chosen).
    void GridMouseDown();
    // Goes to test `puzzle` of `book`, as a grid click goes to a book (the
    // statistics window's choice); the book's next open test when the book
    // no longer holds that test.
    void ChooseTest(int book, int puzzle);
    // The Reset menu command.
    void ResetCommand();
    // Resets all progress and starts again at book 1; does nothing while a
    // Reset runs already.
    void Reset();
    // Click of any book button.
    void BookButtonClick(int index);
    // The hidden Build button: fills Games from cmate.dat, then ends the
    // program.
    void MakeDatabaseClick();
    // The key and the button that play the opponent's move before the test
    // again; nothing once the player has moved, or for a test without one.
    void MoveBeforeClick();
    // Plays the move before of the test just loaded, after the pause the
    // preferences set: the window calls it once the command that loaded
    // the test is over and the board is on screen.
    void PlayDueMoveBefore();

    // --- Puzzle store ----------------------------------------------------
    void OpenDatabase();
    void OpenGameRecordSet();
    void OpenScoreRecordSet();
    void LoadBookRS();
    void LoadScoreRS();

    // --- Progression -----------------------------------------------------
    void CheckForOpenPuzzle();
    void CheckForBookDone();
    // CheckForBookDone on the marks adoScoresRS holds, for a caller that has
    // just read them and written nothing since.
    void checkForBookDoneAsRead();
    void CheckForAllDone();
    void SetNextPuzzle();
    void Delay(float WaitTime);
    // Puts the grid's current cell on the current test; focus as asked.
    void PlaceGridCell(bool giveFocus);
    // Refills the marks and the grid from adoScoresRS. Refilling takes the
    // grid's rows away and back, so the current cell is put back on the test
    // on the board: it never marks another one.
    void RefillScores();

    // --- Position and line -------------------------------------------------
    void LoadChess();
    void dochessmove();

    // --- Training dialogue -------------------------------------------------
    void Say(const QString& text);
    void Chat(const QString& text);
    void SetStatus();
    void SetXStatus();
    // Stores a mark for the test on the board, through adoGamesRS, durably
    // before it returns. Every mark of a single test reaches Games here and
    // nowhere else: a miss the moment it is made, the done mark the moment
    // the line ends with the user's move (only Reset's statement, which marks
    // every test at once, writes the table otherwise).
    void StoreMark(const char* mark);
    void GetRightMove();
    void DrawBox();

    // --- Attempt history (attempts.cpp) -------------------------------------
    // The test just loaded is on the board, ready for its first click: its
    // attempt starts (the same test loaded again untouched keeps its own).
    void TestStarted();
    // The line of the test on the board is played out: the attempt ends
    // and is written in one transaction with `mark` (none: no mark earned).
    void TestEnded(const char* mark);
    // The user goes elsewhere before the end: the attempt is written as left.
    void TestLeft();
    // A wrong square was clicked, or Show was used, on the test on the board.
    void AttemptWrongSquare();
    void AttemptShown();
    // Hint framed the piece to move.
    void AttemptHinted();
    // The user's move and black's replies are played: no thinking time.
    void MovesPlaying(bool playing);
    // The main window became active or inactive: the clock runs only while
    // it is active.
    void WindowActive(bool active);
    // Reset's statement, in one transaction with the end of the running
    // cycle and the start of the next.
    void ResetMarksAndCycle();
    // The drill of the missed and slow tests of the last cycle (drill.cpp):
    // starts it, or leaves it and goes back to where the user was.
    void DrillCommand();
    // The drill of the tests due for review today or before, most overdue
    // first (drill.cpp), each once: starts it, or leaves it as above.
    void ReviewDueCommand();
    // After a drill test: the queue moves on, or the drill is over.
    void NextDrillTest();
    // Ends the drill where it stands (another command chose a test).
    void LeaveDrill();
    bool drilling() const { return drilling_; }
    // The drill under way is the review of the tests due.
    bool reviewingDue() const { return drilling_ && reviewing_; }
    // Tests left in the drill's queue.
    int drillLeft() const { return static_cast<int>(drill_.size()); }
    // Thinking seconds of the running attempt so far.
    double thinkingSeconds();
    // --- The running cycle and the tests due (progress.cpp) -----------------
    // The running cycle as it stands now, the attempt under way included.
    CycleProgress cycleProgress();
    // The memory of every test, as of the last attempt written.
    const TestMemories& memories() const { return memories_; }
    // A test due for review today or before.
    bool isDue(int book, int puzzle) const;

    // Called after every attempt that is written as ended (or left).
    void setAttemptWrittenHandler(std::function<void()> handler)
    {
        onAttemptWritten = std::move(handler);
    }
    // Told of every step; none: nobody listens.
    void setObserver(TrainingObserver* told) { observer = told; }
    // The player's preferences; the defaults until set.
    const Preferences& preferences() const { return preferences_; }
    // Another retention sets every test's next review again (progress.cpp);
    // the board of the test on it is drawn again as they say (sides.cpp).
    void setPreferences(const Preferences& preferences);

    // A user command that arrives now is ignored: another command is being
    // handled (its waits and animations let events through, and whatever
    // it plays after a click, a refutation included, plays within it), a
    // piece slides, a Reset runs, or a write waits for another program.
    bool busy() const;
    // Board input, Show and Hint are dropped now: busy(), or the test on
    // the board appeared so shortly ago (the toolkit's input settling time)
    // that the input was meant for the test before it.
    bool dropsInput();
    // A write of the history or of a mark is under way (it may be waiting
    // for another program to let go of the file).
    bool writing() const { return writing_; }

    // --- The database in training ------------------------------------------
    // The database OpenDatabase opens: Quorbase.mdb in the working
    // directory unless another collection was chosen.
    QString connectionString() const { return ConnectionString; }
    void setConnectionString(const QString& connection) { ConnectionString = connection; }
    // The file of the database in training.
    QString databaseFile() const { return adoGamesDB.fileName(); }
    // The attempts stored in the database in training.
    History storedHistory();
    // Closes the record sets and the database.
    void closeDatabase();

    // --- The test on the board, read by the window and the screen reader --
    std::int16_t currentBook() const { return CurrentBook; }
    std::int16_t currentPuzzle() const { return CurrentPuzzle; }
    // The Games row of the test on the board.
    const RecordSet& gamesRecordSet() const { return adoGamesRS; }
    const Position& boardGrid() const { return BoardGrid; }
    // How the board of the test is drawn and named.
    const SideView& sideView() const { return view_; }
    // The test has a move before, and it is waiting to be played.
    bool hasMoveBefore() const { return !moveBefore_.text.isEmpty(); }
    bool moveBeforeDue() const { return moveBeforeDue_; }
    // MovesText, MoveList and MoveIndex of the test on the board.
    const Line& currentLine() const { return line; }
    // The line has ended with the user's move.
    bool lineFinished() const { return LineFinished; }
    std::int16_t puzzleMissed() const { return PuzzleMissed; }
    // The stored mark of the test on the board.
    const QString& currentStatus() const { return CurrentStatus; }
    bool resetInProgress() const { return ResetInProgress; }
    // The screen square the last move went to; 0 before the first.
    std::int16_t destX() const { return DestX; }
    std::int16_t destY() const { return DestY; }
    // The rook's move of a castling still to come on the board (0: none).
    std::int16_t castleFollowOn() const { return CastleFollowOn; }
    // The marks of all tests (PuzzleMarks).
    const ScoreSheet& scoreSheet() const { return scores; }

    // --- The board's pictures -----------------------------------------------
    const BoardPainter& boardPainter() const { return painter; }
    // The picture the window shows as the board.
    Surface& boardSurface() { return painter.PicBoard; }
    // Draws the board again at another scale of device pixels.
    void setDeviceScale(qreal scale) { painter.setDeviceScale(scale); }
    // A piece slides across the board.
    bool pieceInFlight() const { return animator.PieceInFlight; }

    Toolkit& toolkit() { return toolkit_; }
    TrainerControls& controls() { return controls_; }

private:
    // --- State -------------------------------------------------------------
    // The tests set a session's state where no command leads to it.
    friend class TrainerInternals;

    QString ConnectionString = QString::fromLatin1(kConnectionString);
    Connection adoGamesDB;
    HistoryWriter history{adoGamesDB};
    RecordSet adoGamesRS;
    RecordSet adoScoresRS;

    std::int16_t CurrentBook = 0;
    std::int16_t CurrentPuzzle = 0;
    bool ResetInProgress = false;

    Position BoardGrid;
    Line line;  // MovesText, MoveList, MoveIndex

    ScoreSheet scores;  // PuzzleMarks

    std::int16_t ClickX = 0, ClickY = 0;
    // The screen square of the piece the user moved, for the next judging
    // only; 0 when the user clicked the square alone.
    std::int16_t ChosenX = 0, ChosenY = 0;
    std::int16_t RightX = 0, RightY = 0;
    std::int16_t DestX = 0, DestY = 0;
    std::int16_t CastleFollowOn = 0;
    bool LineFinished = false;
    std::int16_t PuzzleMissed = 0;
    QString CurrentStatus;
    // True from the start to the end of a command's handling: a board or
    // grid click, Show, Reset or a book button.
    bool CommandInProgress = false;
    // When the test on the board appeared, on the toolkit's clock.
    double testShownAt_ = -1e9;

    BoardPainter painter;
    PieceAnimator animator;

    std::function<void()> onAttemptWritten;
    TrainingObserver* observer = nullptr;
    Preferences preferences_;

    // CurrentPuzzle becomes the Puzzle of the row adoGamesRS stands on, so
    // the labels and the grid name the test that is loaded, whatever
    // numbers the table gives a book.
    void followRow();
    void leaveFinishedTest();
    void judgeSquare(int x, int y);

    // The exact solver's judging (solverjudge.h), made at the first click
    // it judges.
    SolverJudge& solverJudge();
    std::unique_ptr<SolverJudge> solverJudge_;
    // The rest of the line becomes the solver's (moveexecution.cpp): a
    // square that is not the line's but mates in time, and black's longest
    // defences after it. The stored text is kept as it is.
    bool followSolverLine(const QStringList& entries);
    // After a miss: says why the square was wrong, plays the wrong move and
    // black's refutation, and takes them back (moveexecution.cpp).
    void explainMiss(SquareVerdict& verdict);
    void slideTo(const MoveEntry& move, const Position& after);
    // The right move played in the user's place, written ("Nf6+"); empty
    // while the user's own square is played.
    QString rightMoveName_;
    // What the panel keeps after a miss once the moves are played.
    QStringList missNotes_;
    // Show's work, for Show and the second Hint.
    void showAnswer();
    // The MoveIndex at which Hint framed the piece; -1 when it has not.
    std::int16_t hintedAt_ = -1;
    // Brings the thinking time up to now, then counts on or not.
    void tickClock();
    void writeAttempt(const char* mark);
    // Reads the history for the running cycle and the memory of every test;
    // a history that cannot be read leaves both empty.
    void takeHistory();
    // Marks the tests due on the score grid.
    void markDueTests();
    // What the cycle that has just ended came to.
    QString cycleSummary();

    // Runs a write of marks or history, flagged as under way.
    void writing(const std::function<void()>& write);
    bool writing_ = false;
    bool writeWaitShown_ = false;
    QString panelBeforeWait_;
    // SetGame is setting the window up: a start-up writes nothing.
    bool settingUp_ = false;

    // The attempt of the test on the board.
    Attempt attempt_;
    bool attemptRunning_ = false;
    bool attemptShown_ = false;
    bool attemptHinted_ = false;
    bool windowActive_ = true;
    bool movesPlaying_ = false;
    double thinking_ = 0;
    double countingSince_ = -1;

    // The side and the move before of every test that has them, from the
    // collection's manifest (sides.cpp).
    void readTestSides();
    // Sets the view and the move before of the test just loaded.
    void loadSide();
    // The preferences changed: the test on the board is drawn from the side
    // they choose.
    void sideChosen();
    // The player moves: the move before is no longer to be played, nor
    // its squares marked.
    void leaveMoveBefore();
    void playMoveBefore();
    QMap<QPair<int, int>, TestSide> sides_;
    SideView view_;
    Position boardBefore_;
    MoveEntry moveBefore_;
    bool moveBeforeDue_ = false;
    // The running cycle and the memory of every test, read from the history
    // when the database is set up and kept up to date by every attempt
    // written.
    RunningCycle cycle_;
    TestMemories memories_;
    bool historyUnreadable_ = false;

    // The drill: its queue, and the test to go back to at its end.
    struct DrillEntry {
        int book = 0;
        int puzzle = 0;
        int cleanInARow = 0;
    };
    void loadDrillTest();
    void showDrillStatus();
    QVector<DrillEntry> drill_;
    bool drilling_ = false;
    bool reviewing_ = false;
    std::int16_t drillReturnBook_ = 0;
    std::int16_t drillReturnPuzzle_ = 0;

    Toolkit& toolkit_;
    TrainerControls controls_;
};

}  // namespace quorvane
