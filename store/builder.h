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
    int heldRows = 0;                 // rows the target held when it was refused or kept
    bool refusedFilled = false;       // WhenFilled::Refuse met a target holding puzzles
    bool keptFilled = false;          // WhenFilled::Keep met one and built nothing
    QString error;         // empty on success: the file could not be read
    bool ok() const { return error.isEmpty(); }
};

// Reads the puzzle file at path and adds one row per stored record through
// adoGamesRS, which must be open on Games. Stops after record 302 has been
// handled, at the end of the file, or after the 150th stored puzzle.
BuildReport BuildDatabase(const QString& path, RecordSet& adoGamesRS);

// The test number under which the builder stores the puzzle at index
// (counted from 0) of the `count` it stores: each block of ten runs 2, 3,
// ..., 10, 1, and the last puzzle of a last block of fewer than ten is test
// 1 too. The book is index / 10 + 1.
int builtTestNumber(int index, int count);

// Makes a rename in the folder durable: false when the folder cannot be
// opened or synced.
bool syncFolder(const QString& folder);

// Beside the target, a build's temporary file is named target, this suffix,
// '-' and the number of the process that builds it.
inline constexpr const char* kBuildingSuffix = ".building";

// What a build does with a target that holds puzzles already.
enum class WhenFilled {
    Refuse,   // builds nothing and fails (refusedFilled, heldRows)
    Keep,     // builds nothing and leaves it as it is (keptFilled, heldRows)
    Replace,  // replaces it, every mark with it
};

// Builds the puzzles of the puzzle file at puzzlePath as a database of its
// own at target, every mark "X", or "x" with marksNew. One build at a time
// works in target's folder: a build waits for the one before it, and then
// removes what builds that were stopped left behind. The rows go into a
// temporary file of this build's own, made durable, then put in place
// whole: renamed to target when there is none (a journal left without its
// database is removed first), else copied into the existing file through
// SQLite's backup, after SQLite has rolled back any journal that a stopped
// writer of it left, and only while no other connection has it open
// (DatabaseInUse otherwise). Whenever the build is stopped, target holds the
// collection it held before or the whole new one. Engine failures throw
// DatabaseError.
BuildReport BuildDatabaseFile(const QString& puzzlePath, const QString& target, bool marksNew,
                              WhenFilled whenFilled = WhenFilled::Replace);

// Keeps one row of each book and test of the puzzle database at target: the
// one added last, with its mark. Works like a build that replaces it: in
// turn with builds in its folder, and only while no other connection has
// the database open. Returns the number of rows removed.
int KeepLatestOfEachTest(const QString& target);

// A line for the user: what the builder did.
QString describe(const BuildReport& report);

}  // namespace quorvane
