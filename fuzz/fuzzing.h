// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fuzz targets share: a rule whose breaking stops the fuzzer with
// the input that broke it, and a user's seeded commands on a session.

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "support/fakes.h"
#include "support/trainerinternals.h"
#include "training/trainer.h"

namespace quorvane::fuzzing {

// A target that drives a session starts as the program does: an offscreen
// application, working in a scratch folder that lasts as long as the fuzzer.
// Returns the path of Quorbase.mdb there.
inline QString startInScratchFolder(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    static QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    return QDir::current().filePath(QStringLiteral("Quorbase.mdb"));
}

inline void require(bool condition, const char* what)
{
    if (condition) return;
    std::fprintf(stderr, "rule broken: %s\n", what);
    std::abort();
}

// The pixel centre of screen square n (column or row, 1 to 8) on the board.
inline int squareCentre(int n) { return 20 + 46 * (n - 1) + 23; }

// Toolkit fakes for a session that should cost only its own computation:
// every wait ends at its first look at the clock and no window event runs.
inline void runInstantly(test::FakeToolkit& toolkit)
{
    toolkit.tick = 1.0;
    toolkit.runQtEvents = false;
}

// The flags of a new session that SetGame does not set itself, for a session
// kept from one input to the next (its pictures are made once). A command
// cut short by a database error may have left its guard up.
inline void startAfresh(Trainer& t)
{
    TrainerInternals::startAfresh(t);
}

// The fakes and the trainer of one session, kept for a whole fuzzing run
// (its pictures are made once).
struct Session {
    test::FakeToolkit toolkit;
    test::FakeLabel lblBook, lblPuzzle, lblStatus, lblTalk;
    test::FakeGrid grid;
    const SpriteSet sprites{};
    Trainer t{toolkit, TrainerControls{lblBook, lblPuzzle, lblStatus, lblTalk, grid}, sprites};

    // Before each input: an instant toolkit, blank labels, fresh flags.
    void renew()
    {
        toolkit = test::FakeToolkit();
        runInstantly(toolkit);
        lblBook = lblPuzzle = lblStatus = lblTalk = test::FakeLabel();
        startAfresh(t);
    }
};

// One command of a user who mostly knows the answer: the square the line
// asks for, a pixel anywhere near the board, or Show; with `everything`, also
// a row of the score grid and now and then Reset.
inline void playStep(Trainer& t, ScoreGrid& grid, std::minstd_rand& rng, bool everything)
{
    const unsigned pick = rng() % (everything ? 12 : 10);
    if (pick < 6) {
        const MoveEntry next = t.currentLine().peek();
        if (next.isMove())
            t.BoardMouseDown(squareCentre(next.endX()), squareCentre(next.endY()));
        else
            t.BoardMouseDown(squareCentre(1 + rng() % 8), squareCentre(1 + rng() % 8));
    } else if (pick < 8) {
        t.BoardMouseDown(static_cast<int>(rng() % 440) - 10, static_cast<int>(rng() % 440) - 10);
    } else if (pick < 10) {
        t.ShowMeClick();
    } else if (pick < 11 || rng() % 8 != 0) {
        grid.setRow(static_cast<int>(rng() % 17));
        t.GridMouseDown();
    } else {
        t.ResetCommand();
    }
}

}  // namespace quorvane::fuzzing
