// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The line at the foot of the training window that says where the test on
// the board came from, as the collection's manifest records it: the game
// of one's own (players, event, date, move number), or the puzzle of the
// public file (its id and rating, and its themes once it is solved, so
// that they do not give it away). The bundled tests have no manifest, and
// the line does not show.

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

class QLabel;
class QStatusBar;

namespace quorvane {

// The line for the fields of a manifest line after its book and test:
// "Jane Doe - John Roe, Club championship, 2023.01.10, move 31" or
// "Puzzle 0a1b2, rating 1500" (with ", themes: mate, mateIn2" once
// solved); empty when the fields name nothing.
QString sourceLine(const QStringList& fields, bool solved);

class SourceLine {
public:
    // Shows the line in `bar`, which it hides while there is nothing to say.
    explicit SourceLine(QStatusBar* bar);

    // Reads the manifest of the collection in `folder`.
    void readFrom(const QString& folder);
    // The line for a test, solved or not yet.
    void showTest(int book, int test, bool solved);

    QString text() const;

private:
    QStatusBar* bar_;
    QLabel* label_;
    QMap<QPair<int, int>, QStringList> manifest_;
};

}  // namespace quorvane
