// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The mates a player had in the games played: every position of every game
// is decided by the exact mate solver, several solvers at once, for a mate
// of the side to move within the deepest depth wanted, so no mate of those
// depths goes unseen; each one is proven as an imported puzzle is, with
// the game's own moves as the source's line where the player found it.
// Only the first position of a mating sequence counts; the later moves of
// the same mate are not puzzles of their own. Each puzzle taken remembers
// its game and whether the player found the mate there or missed it.
//
// Games are read once, front to back, holding only the games out with the
// solvers; the output is the same whatever the number of solvers, since
// the solver's answers are exact whatever it was asked before.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>

#include "import/choice.h"
#include "import/puzzleline.h"

namespace quorvane::import {

struct ScanOptions {
    Layout layout = Layout::bundled();
    int minDepth = 0, maxDepth = 0;  // 0: no bound
    // Only the positions where this player was to move (White or Black
    // tag, case-insensitive); every position when empty.
    QString player;
    // Only the games played on this day or later, as year, month and day
    // (0 for a part not given).
    int sinceYear = 0, sinceMonth = 0, sinceDay = 0;
    int jobs = 1;  // solvers at work at once
    // Whether a mate is kept only when one square mates at each move. A
    // mate of one's own games is kept however many squares give it, every
    // one of them right in training; keeping only those with one key at
    // each move refused three mates in four of 300 self-play games.
    KeyRule keys = KeyRule::Any;
    // A line for each mate taken or refused and each game skipped, on the
    // error output.
    bool eachMate = false;
    // A progress line on the terminal.
    bool progress = false;
    // Progress for the window: "progress" and tab-separated figures, at
    // most every quarter second.
    QTextStream* machine = nullptr;
};

// Reads "2023.05.01", "2023-05", "2023" into ScanOptions' date. False when
// the text is none of these.
bool parseSince(const QString& text, ScanOptions* options);

struct ScanCounts {
    qint64 games = 0;
    qint64 unreadable = 0;  // a broken tag or a move that is not legal
    qint64 passedOver = 0;  // not the player's, or played before the date
    qint64 positions = 0;   // decided by the solver
    // Mates of the depths wanted, each the first of its sequence or one
    // whose earlier positions were refused.
    qint64 mates = 0;
    qint64 taken = 0;
    qint64 takenMissed = 0;
    QMap<int, qint64> takenByDepth;
    QMap<QString, qint64> refusedBy;  // by kind of reason
    // Proven mates not taken: a later move of a mate taken already, or a
    // depth whose books are full of mates missed.
    qint64 sameMate = 0;
    qint64 notNeeded = 0;
    // Mates whose position, side to move and solution were taken already
    // from another game or another move.
    qint64 copies = 0;
    // Mates taken where more than one square mates at a move (--keys any).
    qint64 severalKeys = 0;
    qint64 refused() const;
};

class GameScanner {
public:
    GameScanner(ScanOptions options, QTextStream& out, QTextStream& err);
    ~GameScanner();
    GameScanner(const GameScanner&) = delete;
    GameScanner& operator=(const GameScanner&) = delete;

    // Reads the games of one input ("-" for standard input). False, with
    // the reason written, when the input could not be read to its end; a
    // bad game is only counted and said.
    bool readInput(const QString& path);
    // Whether every depth holds as many missed mates as its books take:
    // nothing read later could change the collection.
    bool done() const;

    // Writes the records (missed mates first within a depth, then found
    // ones, each in the order read) and the manifest, each made durable.
    // False, with the reason written, when nothing was taken or a write
    // failed.
    bool write(const QString& records, const QString& manifest);

    const ScanCounts& counts() const;
    QStringList summary() const;
    // Each depth whose books are not full: "mate in 3: 12 of 50 found".
    QStringList shortfall() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace quorvane::import
