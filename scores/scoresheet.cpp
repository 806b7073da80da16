// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "scores/scoresheet.h"

#include "toolkit/toolkit.h"
#include "store/database.h"

namespace quorvane {

namespace {

// Index 0 is refused although the array has room for it, so LoadScores never stores a mark there.
bool inRange(int book, int puzzle)
{
    return book >= 1 && book <= kBooks && puzzle >= 1 && puzzle <= kTestsPerBook;
}

}  // namespace

ScoreSheet::ScoreSheet()
{
    // Until LoadScores runs, every cell reads as absent, so no book has tests and no test is open.
    for (auto& book : marks_) book.fill(QString::fromLatin1(kMarkAbsent));
}

QString ScoreSheet::PuzzleMarks(int book, int puzzle) const
{
    // Index 0 passes this check and still reads as absent, since only the constructor fills it.
    if (book < 0 || book > kBooks || puzzle < 0 || puzzle > kTestsPerBook)
        return QString::fromLatin1(kMarkAbsent);
    return marks_[book][puzzle];
}

bool ScoreSheet::isOpen(int book, int puzzle) const
{
    const QString mark = PuzzleMarks(book, puzzle);
    return !done(mark) && mark != QLatin1String(kMarkAbsent);
}

bool ScoreSheet::bookHasTests(int book) const
{
    for (int puzzle = 1; puzzle <= kTestsPerBook; ++puzzle) {
        if (PuzzleMarks(book, puzzle) != QLatin1String(kMarkAbsent)) return true;
    }
    return false;
}

bool ScoreSheet::anyTests(RecordSet& adoScoresRS)
{
    for (adoScoresRS.moveFirst(); !adoScoresRS.eof(); adoScoresRS.moveNext()) {
        if (inRange(adoScoresRS.number(QStringLiteral("book")),
                    adoScoresRS.number(QStringLiteral("puzzle"))))
            return true;
    }
    return false;
}

void ScoreSheet::LoadScores(RecordSet& adoScoresRS, ScoreGrid& grid)
{
    // One text for every cell without a test, shared by all of them.
    const QString absent = QString::fromLatin1(kMarkAbsent);
    for (int book = 1; book <= kBooks; ++book) {
        for (int puzzle = 1; puzzle <= kTestsPerBook; ++puzzle) marks_[book][puzzle] = absent;
    }

    // Rows outside books 1 to 15 or tests 1 to 10 have no cell and are
    // skipped; when two rows share a cell, the later one wins.
    for (adoScoresRS.moveFirst(); !adoScoresRS.eof(); adoScoresRS.moveNext()) {
        bool bookOk = false, puzzleOk = false;
        const int book = adoScoresRS.number(QStringLiteral("book"), &bookOk);
        const int puzzle = adoScoresRS.number(QStringLiteral("puzzle"), &puzzleOk);
        if (bookOk && puzzleOk && inRange(book, puzzle))
            marks_[book][puzzle] = adoScoresRS.field(QStringLiteral("status"));
    }

    grid.clear();
    grid.refresh();
    grid.setRows(1);
    for (int book = 1; book <= kBooks; ++book) {
        // The book number keeps a leading blank for its sign: " 1" to " 15".
        QString item = u' ' + QString::number(book);
        item.reserve(item.size() + 2 * kTestsPerBook);
        for (int puzzle = 1; puzzle <= kTestsPerBook; ++puzzle) {
            item += u'\t';
            item += marks_[book][puzzle];
        }
        grid.addItem(item);
    }
    SetGameGrid(grid);
}

void ScoreSheet::SetGameGrid(ScoreGrid& grid)
{
    // Eleven headings, parted by bars, match the eleven fields of each item: the book, then its
    // ten tests.
    grid.setFormatString(QStringLiteral("<On |<1 |<2 |<3 |<4 |<5 |<6 |<7 |<8 |<9 |<10"));
    grid.setColWidth(0, 320);
    for (int column = 1; column <= kTestsPerBook; ++column) grid.setColWidth(column, 180);
    grid.setWidth(142);
    grid.setHeight(224);
}

}  // namespace quorvane
