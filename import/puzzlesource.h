// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Puzzles as other programs write them: PGN games that start from a FEN tag
// and hold the solution, and the widely shared puzzle CSV (PuzzleId, FEN,
// Moves, ...) whose first move is the opponent's and whose moves are UCI.
// Both are read one puzzle at a time, so a file of millions of puzzles is
// never held whole.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace quorvane::import {

class ByteSource;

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
    // The CSV's own columns that choosing puzzles looks at, when present.
    std::optional<int> rating;
    std::optional<int> popularity;
    std::optional<int> plays;
    QStringList themes;
    // PGN tags, or the CSV's own columns, kept for the record of sources.
    QMap<QString, QString> tags;
    // A problem found while reading, e.g. a game without a FEN tag.
    QString readError;
    // Set when the stream's early choice turned the puzzle down; the
    // puzzle then carries only the columns that choice looks at.
    QString turnedDown;
};

// Reads PGN or puzzle CSV from a byte source, recognised by its first line
// that is not blank. A byte-order mark, CRLF line ends, quoted CSV fields
// and CSV columns in any order (found by the header's names) are accepted;
// text that is not valid UTF-8 is read as ISO-8859-1, as older PGN files are.
class PuzzleStream {
public:
    // The longest PGN game kept; a longer one is refused.
    static constexpr qsizetype kMaxGame = 256 * 1024;

    explicit PuzzleStream(ByteSource& source);

    // A choice made on the CSV's own columns (rating, popularity, plays,
    // themes, stated depth) before the rest of the row is read: a row it
    // turns down (a non-empty reason) costs no more than splitting it.
    using EarlyChoice = std::function<QString(const SourcePuzzle&)>;
    void setEarlyChoice(EarlyChoice choice) { earlyChoice_ = std::move(choice); }

    // Reads PGN as games played rather than puzzles: a game without a FEN
    // tag starts from the usual position, and one without moves is no
    // error.
    void setGames(bool games) { games_ = games; }

    // The next puzzle, or false at the end of the input. A puzzle that
    // could not be read carries the reason in readError; the stream goes on.
    bool next(SourcePuzzle* puzzle);

    // Why the input as a whole could not be read: neither PGN nor CSV, no
    // FEN and Moves columns, or the bytes ended early. Set once next() has
    // returned false.
    QString error() const;

    bool isCsv() const { return format_ == Format::Csv; }
    // Rows of CSV or games of PGN handed out so far.
    qint64 count() const { return count_; }

private:
    enum class Format { Unknown, Csv, Pgn, None };
    bool detect();
    bool nextCsv(SourcePuzzle* puzzle);
    bool nextPgn(SourcePuzzle* puzzle);
    bool readLine(QByteArray* line, bool* cut);

    ByteSource& source_;
    EarlyChoice earlyChoice_;
    Format format_ = Format::Unknown;
    QString error_;
    qint64 count_ = 0;
    qint64 lineNumber_ = 0;
    QByteArray pending_;  // a line read ahead (the first, or a PGN tag line)
    bool hasPending_ = false;
    bool pendingCut_ = false;
    QList<QByteArray> columns_;
    int fenColumn_ = -1, movesColumn_ = -1, idColumn_ = -1, ratingColumn_ = -1,
        popularityColumn_ = -1, playsColumn_ = -1, themesColumn_ = -1;
    bool header_ = false;
    bool games_ = false;
};

// Every puzzle of bytes held in memory, and the error of the whole input.
struct SourceFile {
    QVector<SourcePuzzle> puzzles;
    QString error;
};
SourceFile readPuzzleText(const QByteArray& bytes);

}  // namespace quorvane::import
