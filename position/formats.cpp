// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "position/formats.h"

namespace quorvane {

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    // The end is exclusive, and both scans stop where they meet, so a text of nothing but blanks
    // gives an empty string.
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ') ++begin;
    while (end > begin && text[end - 1] == u' ') --end;
    return text.mid(begin, end - begin);
}

namespace {

// The -1 for a non-digit lies outside 1 to 8, so isMove refuses the entry.
int digitValue(QChar c) { return c.isDigit() ? c.digitValue() : -1; }

}  // namespace

Position Position::fromBoardText(const QString& boardText)
{
    Position grid;
    for (int row = 1; row <= 8; ++row) {
        for (int column = 1; column <= 8; ++column) {
            // Row 2, column 3 reads character 8 * 1 + 3 - 1 = 10, counted from 0.
            const qsizetype i = 8 * (row - 1) + column - 1;
            grid(row, column) = i < boardText.size() ? boardText[i] : QChar(u' ');
        }
    }
    return grid;
}

MoveEntry MoveEntry::parse(const QString& cell)
{
    MoveEntry entry;
    entry.text = trimBlanks(cell);
    // A shorter text such as "0" keeps zeros for its squares; a longer one gets digits here, but
    // isMove still refuses it for its length.
    if (entry.text.size() >= 4) {
        entry.r1 = digitValue(entry.text[0]);
        entry.c1 = digitValue(entry.text[1]);
        entry.r2 = digitValue(entry.text[2]);
        entry.c2 = digitValue(entry.text[3]);
    }
    return entry;
}

bool MoveEntry::isMove() const
{
    if (text.size() != 4) return false;
    for (int d : {r1, c1, r2, c2}) {
        if (d < 1 || d > 8) return false;
    }
    return true;
}

Line::Line()
{
    MoveList.fill(QString(5, u' '));
}

void Line::load(const QString& movesText)
{
    // Padding to full length keeps the last cell in bounds: entry 79 takes characters 390 to 393.
    // MoveIndex is left unchanged.
    MovesText = movesText.left(kMovesTextLength).leftJustified(kMovesTextLength, u' ');
    for (int i = 1; i <= kMoveListSize; ++i) {
        MoveList[i] = MovesText.mid(5 * i - 5, 4) + u' ';
    }
}

MoveEntry Line::entry(int i) const
{
    if (i < 1 || i > kMoveListSize) return MoveEntry::parse(QString());
    return MoveEntry::parse(MoveList[i]);
}

}  // namespace quorvane
