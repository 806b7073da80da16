// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The side to move and the move before of the tests of a collection. Every
// test is stored with white to move, so that the records and Games keep
// their shape and older programs train on them as ever; a test whose source
// had black to move is stored as its mirror, and where the source knows the
// opponent's move that led to the test, the position before it is kept
// too. Both are written by the importer and the scan of the player's own
// games at the end of the test's manifest line, as fields of their own:
// "side=black", and "before=" followed by the move as an entry of the moves
// text and the board text before it, both on the stored board
// ("before=7655 rkbqcbkr...").

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace quorvane {

inline constexpr const char* kSideField = "side=";
inline constexpr const char* kBlackSide = "black";
inline constexpr const char* kBeforeField = "before=";

struct TestSide {
    // The source had black to move: the test is stored as its mirror.
    bool black = false;
    // The opponent's move before the test, an entry of the moves text on
    // the stored board ("7655"), and the board text before it; empty when
    // the source does not know it.
    QString moveBefore;
    QString boardBefore;
};

// Whether a field of a manifest line is one of the fields above.
bool isSideField(const QString& field);

// The side and the move before a manifest line's fields give; a line
// without them gives a test of white's with no move before.
TestSide testSide(const QStringList& fields);

// (book, test) to its side and move before, for the manifest in `folder`:
// only the tests that are not white's with no move before; empty when the
// folder has no manifest or it cannot be read.
QMap<QPair<int, int>, TestSide> readTestSides(const QString& folder);

}  // namespace quorvane
