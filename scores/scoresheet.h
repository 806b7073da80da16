// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The marks of every test of every book, held in memory and shown in the
// score grid: one row per book, one column per test.

#include <QString>
#include <array>

namespace quorvane {

class RecordSet;
class ScoreGrid;

inline constexpr int kBooks = 15;
inline constexpr int kTestsPerBook = 10;
// Mark of a cell with no row in Games.
inline constexpr const char* kMarkAbsent = "0";

class ScoreSheet {
public:
    ScoreSheet();

    // PuzzleMarks(book, puzzle): books 0 to 15, puzzles 0 to 10; index 0 is
    // never read. Out-of-range indices read as the absent mark.
    QString PuzzleMarks(int book, int puzzle) const;

    // Refills the marks from adoScoresRS and rebuilds the grid's rows.
    void LoadScores(RecordSet& adoScoresRS, ScoreGrid& grid);
    // Header texts, column widths and control size.
    static void SetGameGrid(ScoreGrid& grid);

    // Whether the record set holds a row for any book 1 to 15, test 1 to 10.
    static bool anyTests(RecordSet& adoScoresRS);
    // A book with at least one row in Games.
    bool bookHasTests(int book) const;
    // A test that exists and is not solved yet ("x", "X" or any other mark
    // but the done mark and the absent mark).
    bool isOpen(int book, int puzzle) const;
    static bool done(const QString& mark) { return mark == QStringLiteral(" "); }

private:
    std::array<std::array<QString, kTestsPerBook + 1>, kBooks + 1> marks_;
};

}  // namespace quorvane
