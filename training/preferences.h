// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The player's own choices of how the training goes, kept in the group
// "preferences" of quorvane.conf in the user's configuration folder. The
// Options dialog's Options.Dat stays as it is; what is chosen here is read
// by this program alone.

#include <QString>

#include "position/sideview.h"
#include "training/fsrs.h"

namespace quorvane {

// quorvane.conf in $XDG_CONFIG_HOME/quorvane (~/.config/quorvane when the
// variable is not set).
QString configurationFile();

struct Preferences {
    // After a miss the position stays as it was and the player must find
    // the right square; by default the program plays it at once.
    bool findMoveAfterMiss = false;
    // Which side is at the bottom of the board.
    BoardSide boardSide = BoardSide::SideToMove;
    // The pause before the opponent's move before a test is played, in
    // milliseconds, 0 to 1000.
    int moveBeforePause = 500;
    // The player may move the piece itself: click it, then its square, or
    // drag it there. By default only the square is clicked, and a click on
    // a white piece is judged as a square like any other.
    bool movePiece = false;
    // Files and ranks along the board's edges: by default where the board
    // is turned for black, where they are needed most.
    enum class Coordinates { WhenTurned, Always, Never };
    Coordinates boardCoordinates = Coordinates::WhenTurned;
    // Whether they show on a board turned (for black) or not.
    bool coordinatesShown(bool turned) const
    {
        return boardCoordinates == Coordinates::Always ||
               (boardCoordinates == Coordinates::WhenTurned && turned);
    }
    // The chance of remembering a test that its next review is set for:
    // higher brings reviews sooner. Within kLeastRetention and kMostRetention.
    double retention = kDefaultRetention;

    // The preferences in configurationFile(); the default of every one
    // the file does not hold, or holds in a form not understood.
    static Preferences load();
    // Writes every preference; false when the file cannot be written.
    bool save() const;
};

}  // namespace quorvane
