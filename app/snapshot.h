// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace quorvane {

class ProgramWindows;

// A run that pictures the program instead of training: it presses Start on
// the splash itself, and once the main window has been painted it saves the
// window to `picture` (PNG), prints on standard output which database it
// opened and the book and test on the board, and quits. The package's
// screenshot is made this way, and its check that an installed copy starts.
// Asked for with QUORVANE_SNAPSHOT=FILE.png; returns whether it was.
bool startSnapshot(ProgramWindows& windows, const QString& picture);

}  // namespace quorvane
