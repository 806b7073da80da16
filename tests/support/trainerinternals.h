// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A session's state set where no command of the user leads to it: a test
// begun in the middle of its line, a command held as under way, the record
// sets read row by row, a session kept from one fuzzing input to the next.

#include "training/trainer.h"

namespace quorvane {

class TrainerInternals {
public:
    static void setTest(Trainer& t, int book, int puzzle)
    {
        t.CurrentBook = static_cast<std::int16_t>(book);
        t.CurrentPuzzle = static_cast<std::int16_t>(puzzle);
    }
    static void setMoveIndex(Trainer& t, int index)
    {
        t.line.MoveIndex = static_cast<std::int16_t>(index);
    }
    static void setLineFinished(Trainer& t, bool finished) { t.LineFinished = finished; }
    static void setBoardGrid(Trainer& t, const Position& grid) { t.BoardGrid = grid; }
    static void setPuzzleMissed(Trainer& t, int missed)
    {
        t.PuzzleMissed = static_cast<std::int16_t>(missed);
    }
    static void setCommandInProgress(Trainer& t, bool inProgress)
    {
        t.CommandInProgress = inProgress;
    }

    static Connection& database(Trainer& t) { return t.adoGamesDB; }
    static RecordSet& gamesRecordSet(Trainer& t) { return t.adoGamesRS; }
    static RecordSet& scoresRecordSet(Trainer& t) { return t.adoScoresRS; }
    static ScoreSheet& scores(Trainer& t) { return t.scores; }

    // The flags of a new session that SetGame does not set itself, for a
    // session kept from one input to the next. A command cut short by a
    // database error may have left its guard up.
    static void startAfresh(Trainer& t)
    {
        t.ClickX = t.ClickY = t.RightX = t.RightY = t.DestX = t.DestY = 0;
        t.CastleFollowOn = 0;
        t.CurrentStatus.clear();
        t.ResetInProgress = false;
        t.animator.PieceInFlight = false;
        t.animator.SteepError = t.animator.ShallowError = 0;
    }
};

}  // namespace quorvane
