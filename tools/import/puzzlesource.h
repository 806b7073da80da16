// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Puzzles as other programs write them: PGN games that start from a FEN tag
// and hold the solution, and the widely shared puzzle CSV (PuzzleId, FEN,
// Moves, ...) whose first move is the opponent's and whose moves are UCI.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace quorvane::import {

struct SourcePuzzle {
    // How the user can find the puzzle in the file: "game 12" or "puzzle 0a1b2".
    QString label;
    QString fen;
    // The moves as written, SAN for PGN and UCI for CSV.
    QStringList moves;
    bool uciMoves = false;
    // The CSV plays the opponent's move first; the puzzle starts after it.
    bool opponentMovesFirst = false;
    // The mate depth the source claims ("mate in 3", theme mateIn3); 0 if none.
    int statedDepth = 0;
    // PGN tags, or the CSV's own columns, kept for the record of sources.
    QMap<QString, QString> tags;
    // A problem found while reading, e.g. a game without a FEN tag.
    QString readError;
};

struct SourceFile {
    QVector<SourcePuzzle> puzzles;
    // Set when the file as a whole cannot be read as PGN or CSV.
    QString error;
};

// Reads a PGN or puzzle CSV file, recognised by its content. Text that is
// not valid UTF-8 is read as ISO-8859-1, as older PGN files are.
SourceFile readPuzzleFile(const QString& path);
SourceFile readPuzzleText(const QByteArray& bytes);

}  // namespace quorvane::import
