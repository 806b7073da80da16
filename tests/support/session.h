// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A training session on a fixture database in a scratch working directory,
// with recording fakes for the window system.

#include <QVector>
#include <memory>
#include <tuple>

#include "support/fakes.h"
#include "support/testdb.h"
#include "training/trainer.h"

namespace quorvane::test {

struct Session {
    explicit Session(const QVector<FixtureRow>& rows)
    {
        writeDatabase(dir.file(QStringLiteral("Quorbase.mdb")), rows);
        trainer = std::make_unique<Trainer>(
            toolkit, TrainerControls{lblBook, lblPuzzle, lblStatus, lblTalk, grid}, sprites);
    }

    QString stored(int book, int puzzle) const
    {
        return storedStatus(dir.file(QStringLiteral("Quorbase.mdb")), book, puzzle);
    }

    // The texts the panel showed, each as it stood when it was set.
    QStringList panelHistory() const { return lblTalk.history; }

    // The first line of each panel text, in order, without repeats.
    QStringList panelSays() const
    {
        QStringList says;
        for (const QString& text : lblTalk.history) {
            const QString first = text.section(u'\r', 0, 0);
            if (says.isEmpty() || says.last() != first) says << first;
        }
        return says;
    }

    ScratchDir dir;
    FakeToolkit toolkit;
    FakeLabel lblBook, lblPuzzle, lblStatus, lblTalk;
    FakeGrid grid;
    SpriteSet sprites;
    std::unique_ptr<Trainer> trainer;
};

// The pixel centre of screen square (x, y) on the board.
inline int squareCentre(int n) { return 20 + 46 * (n - 1) + 23; }

// A board text of empty squares and the pieces given, each at (row, column).
inline QString board(const QVector<std::tuple<int, int, QChar>>& pieces)
{
    Position grid;
    grid.fill(kEmptySquare);
    for (const auto& [row, column, piece] : pieces) grid(row, column) = piece;
    return boardText(grid);
}

}  // namespace quorvane::test
