// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fills Games from the puzzle file cmate.dat: records of 459 single-byte
// characters, the moves text in positions 1 to 395 and the board text in
// 396 to 459; a record starting "XXX" is void and skipped.

#include <QString>

namespace quorvane {

class RecordSet;

inline constexpr int kRecordLength = 459;
inline constexpr int kLastRecordRead = 302;
inline constexpr int kMaxStoredPuzzles = 150;

struct BuildReport {
    int stored = 0;        // rows added
    int voided = 0;        // void records skipped
    int books = 0;         // books that received at least one row
    bool stoppedAt150 = false;  // more puzzles followed the 150th
    bool shortRecordDropped = false;  // a final record shorter than 459 bytes
    QString error;         // empty on success: the file could not be read
    bool ok() const { return error.isEmpty(); }
};

// Reads the puzzle file at path and adds one row per stored record through
// adoGamesRS, which must be open on Games. Stops after record 302 has been
// handled, at the end of the file, or after the 150th stored puzzle.
BuildReport BuildDatabase(const QString& path, RecordSet& adoGamesRS);

// The temporary name beside the target under which a collection is built.
inline constexpr const char* kBuildingSuffix = ".building";

// Builds the puzzles of the puzzle file at puzzlePath as a database of its
// own at target, every mark "X", or "x" with marksNew. The rows go into a
// temporary file beside target, which is made durable and only then renamed
// over target: whenever the build is stopped, target holds the collection it
// held before or the whole new one. A temporary file that an earlier build
// left behind is removed first. Engine failures throw DatabaseError.
BuildReport BuildDatabaseFile(const QString& puzzlePath, const QString& target, bool marksNew);

// A line for the user: what the builder did.
QString describe(const BuildReport& report);

}  // namespace quorvane
