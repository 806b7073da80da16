// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The import run: puzzles streamed from each input, chosen by the filters,
// checked with our own rules and proven by the mate solver on a pool of
// threads; each puzzle taken or refused with its reason. The run
// stops reading as soon as it has what was asked for.

#include <QFile>
#include <QMap>
#include <QString>
#include <QTextStream>
#include <functional>
#include <optional>

#include "tools/import/choice.h"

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
    // A line for every puzzle taken or refused by the checks (refusals by
    // the filters are only counted).
    bool eachPuzzle = true;
    // A progress line on the terminal.
    bool progress = false;
    // Progress for another program instead: a line at most every quarter
    // second, "progress" and tab-separated figures: rows read, taken,
    // refused, rows a second, seconds left (-1 when unknown) and, with a
    // layout, each depth as depth:taken/wanted separated by blanks.
    QTextStream* machine = nullptr;
};

struct ImportCounts {
    qint64 rows = 0;  // CSV rows and PGN games read
    qint64 taken = 0;
    QMap<int, qint64> takenByDepth;
    QMap<QString, qint64> refusedBy;  // by kind of reason
    qint64 refused() const;
};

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
    struct Private;
    Private* d;
    ImportCounts counts_;
};

// The kind of a refusal, for counting: "illegal move", "no mate", ...
QString refusalKind(const QString& reason);

// quorvane-build numbers the records of each block of ten it stores as
// tests 2, 3, ..., 10, 1 of a book, and those of a last block of fewer than
// ten as 2, ..., k, 1 (builtTestNumber). Writing each block with its first
// puzzle last makes every book read in the order the puzzles were taken.
QByteArray inBuilderOrder(const QList<QByteArray>& records);

}  // namespace quorvane::import
