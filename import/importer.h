// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The import run: puzzles streamed from each input, chosen by the filters,
// checked with our own rules and proven by the mate solver on a pool of
// threads; each puzzle taken or refused with its reason. The run
// stops reading as soon as it has what was asked for.

#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTextStream>
#include <functional>
#include <optional>

#include "import/choice.h"
#include "import/puzzleline.h"

namespace quorvane::import {

struct ImportOptions {
    PuzzleFilter filter;
    // With a layout the puzzles are sorted into its books; without one they
    // are written in the order taken, up to `max` (no limit when negative).
    std::optional<Layout> layout;
    qint64 max = -1;
    // Whether each line is proven the one shortest mate, and by how many
    // threads at once.
    bool prove = true;
    int jobs = 1;
    // Whether a proven line must have one key at each white move.
    KeyRule keys = KeyRule::Unique;
    // A line for every puzzle taken or refused by the checks (refusals by
    // the filters are only counted).
    bool eachPuzzle = true;
    // A progress line on the terminal.
    bool progress = false;
    // Progress for another program instead: a line at most every quarter
    // second, "progress" and tab-separated figures: rows read, taken,
    // refused, rows a second, seconds left (-1 when unknown), with a layout
    // each depth as depth:taken/wanted separated by blanks (else nothing),
    // bytes of the input read and its size (-1 when unknown), and the lines
    // out with the engines.
    QTextStream* machine = nullptr;
};

struct ImportCounts {
    qint64 rows = 0;  // CSV rows and PGN games read
    qint64 taken = 0;
    QMap<int, qint64> takenByDepth;
    QMap<QString, qint64> refusedBy;  // by kind of reason
    // Good puzzles passed over because their depth's books were full: not
    // refusals, and not counted as such.
    qint64 notNeeded = 0;
    // Puzzles whose position, side to move and solution were taken already
    // under another id or from another game.
    qint64 copies = 0;
    // Puzzles taken where more than one square mates at a move (--keys any).
    qint64 severalKeys = 0;
    qint64 refused() const;
};

// What the time left is told from.
struct ProgressFigures {
    double seconds = 0;         // since the run began
    qint64 bytesRead = 0;       // of the input being read
    qint64 bytesTotal = -1;     // its size; -1 when unknown (standard input)
    bool readingDone = false;   // only proofs are left
    qint64 proving = 0;         // lines out with the engines
    qint64 proved = 0;          // lines the engines have answered so far
    double provingSeconds = 0;  // since the first line went to the engines
};

// Seconds left, or -1 when nothing tells. While the input is read, from
// the share of it read so far (the run may end sooner, when the books are
// full, never later); once it is read, from the lines still with the
// engines at the rate they have been answered.
double estimateSecondsLeft(const ProgressFigures& figures);

class Importer {
public:
    Importer(ImportOptions options, QTextStream& out, QTextStream& err);
    ~Importer();

    // Opens the output: the records go to a temporary file beside `path`
    // (written as they are taken when there is no layout), the manifest
    // likewise when `manifest` is not empty. False, with the reason written.
    bool begin(const QString& path, const QString& manifest);

    // Reads one input ("-" for standard input) until it ends or the run has
    // what it asked for. False, with the reason written, when the input as a
    // whole could not be read; the run goes on with the next.
    bool readInput(const QString& path);
    bool done() const;

    // Writes what is left and renames the output into place. False, with
    // the reason written, when nothing was taken or a write failed; the
    // temporary files are then removed, as they are when the importer is
    // destroyed without finishing.
    bool finish();

    const ImportCounts& counts() const { return counts_; }
    // Lines for the end of the run: totals, refusals by reason, shortfall.
    QStringList summary() const;
    // With a layout, each depth whose books are not full: "mate in 3: 12 of
    // 50 found".
    QStringList shortfall() const;
    bool proves() const;

private:
    void showProgress(bool last = false);
    ProgressFigures progressFigures() const;
    struct Private;
    Private* d;
    ImportCounts counts_;
};

// The kind of a refusal, for counting: "illegal move", "no mate", ...
QString refusalKind(const QString& reason);

// A line of a collection's manifest: the puzzle's book and test (from its
// index in the file, counted from 0), then its note, tab-separated.
QString manifestLine(int index, const QString& note);

// The tests taken so far, to keep one of each: two tests are the same when
// their records (the position and the solution) and the side that was to
// move in the source are. Held as 128-bit digests, a few tens of bytes a
// test, since an import without a layout may take millions.
class TakenTests {
public:
    bool contains(const QByteArray& record, bool mirrored) const;
    // Remembers the test; false when it was taken already.
    bool insert(const QByteArray& record, bool mirrored);

private:
    using Digest = std::pair<size_t, size_t>;
    static Digest digest(const QByteArray& record, bool mirrored);
    QSet<Digest> seen_;
};

// quorvane-build numbers the records of each block of ten it stores as
// tests 2, 3, ..., 10, 1 of a book, and those of a last block of fewer than
// ten as 2, ..., k, 1 (builtTestNumber). Writing each block with its first
// puzzle last makes every book read in the order the puzzles were taken.
QByteArray inBuilderOrder(const QList<QByteArray>& records);

}  // namespace quorvane::import
