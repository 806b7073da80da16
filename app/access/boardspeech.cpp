// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/access/boardspeech.h"

#include <QStringList>
#include <cstdlib>

namespace quorvane {

namespace {

// Turns board letters and moves into English words through one table of piece kinds, which every
// lookup here goes through. Letter case carries the colour, lower for white, and the king's letter
// is c because k is the knight's. Grid cells go by row and column from 1, row 1 being rank 1,
// while screen y counts down from the top, so row is 9 - y.
struct PieceKind {
    char16_t letter;  // the white letter of the board text
    const char* name;
    const char* plural;
    const char* sanLetter;
};

// In the order a position is read out.
constexpr PieceKind kKinds[] = {
    {u'c', "king", "kings", "K"},     {u'q', "queen", "queens", "Q"},
    {u'r', "rook", "rooks", "R"},     {u'b', "bishop", "bishops", "B"},
    {u'k', "knight", "knights", "N"}, {u'p', "pawn", "pawns", ""},
};

// Folds case first, so both colours find the same entry; a character outside the table gives null,
// which callers take as an empty square.
const PieceKind* kindOf(QChar piece)
{
    const QChar lower = piece.toLower();
    for (const PieceKind& kind : kKinds) {
        if (lower == QChar(kind.letter)) return &kind;
    }
    return nullptr;
}

// Means something only once kindOf has found a piece, since a character without case also gives
// false.
bool isWhite(QChar piece)
{
    return piece.isLower();
}

QString rowColumnName(int row, int column)
{
    return QString(QChar(u'a' + column - 1)) + QChar(u'0' + row);
}

}  // namespace

QChar boardLetter(QChar usualLetter)
{
    if (usualLetter == u'P') return u'p';
    for (const PieceKind& kind : kKinds) {
        if (usualLetter == QLatin1Char(*kind.sanLetter)) return kind.letter;
    }
    return QChar();
}

QString pieceKindName(QChar piece, bool plural)
{
    const PieceKind* kind = kindOf(piece);
    if (!kind) return QString();
    return QLatin1String(plural ? kind->plural : kind->name);
}

QString squareName(int x, int y)
{
    // Screen square (5, 5) is row 4, column 5: "e4".
    return rowColumnName(9 - y, x);
}

QString pieceText(const Position& grid, int x, int y)
{
    const QChar piece = grid(9 - y, x);
    const PieceKind* kind = kindOf(piece);
    if (!kind) return QString();
    return (isWhite(piece) ? QStringLiteral("white ") : QStringLiteral("black ")) +
           QLatin1String(kind->name);
}

QString squareText(const Position& grid, int x, int y)
{
    const QString piece = pieceText(grid, x, y);
    return squareName(x, y) + QStringLiteral(", ") +
           (piece.isEmpty() ? QStringLiteral("empty") : piece);
}

QString describePosition(const Position& grid)
{
    QStringList sides;
    for (const bool white : {true, false}) {
        QStringList groups;
        for (const PieceKind& kind : kKinds) {
            const QChar letter = white ? QChar(kind.letter) : QChar(kind.letter).toUpper();
            QStringList squares;
            for (int row = 1; row <= 8; ++row) {
                for (int column = 1; column <= 8; ++column) {
                    if (grid(row, column) == letter) squares << rowColumnName(row, column);
                }
            }
            if (squares.isEmpty()) continue;
            groups << QLatin1String(squares.size() == 1 ? kind.name : kind.plural) + u' ' +
                          squares.join(u' ');
        }
        const QString side = white ? QStringLiteral("White") : QStringLiteral("Black");
        sides << side + QStringLiteral(": ") +
                     (groups.isEmpty() ? QStringLiteral("no pieces")
                                       : groups.join(QStringLiteral(", "))) +
                     u'.';
    }
    return sides.join(u' ');
}

QString moveText(const Position& before, const MoveEntry& move)
{
    if (!move.isMove()) return QString();
    const QChar piece = before(move.r1, move.c1);
    const PieceKind* kind = kindOf(piece);
    const QString to = rowColumnName(move.r2, move.c2);
    // With no known piece on the starting square, as when the move was already played on this
    // grid, only the destination can be told.
    if (!kind) return to;
    // A king that moves two files castles: short towards the nearer corner.
    if (kind->letter == u'c' && move.r1 == move.r2 && std::abs(move.c2 - move.c1) == 2)
        return move.c2 == 7 || move.c2 == 2 ? QStringLiteral("O-O") : QStringLiteral("O-O-O");
    const QChar target = before(move.r2, move.c2);
    const bool pawn = kind->letter == u'p';
    // A pawn that changes file captures even onto an empty square: en passant, such as "exd6".
    const bool captures = kindOf(target) != nullptr || (pawn && move.c1 != move.c2);
    QString text = QLatin1String(kind->sanLetter);
    if (pawn && captures) text += QChar(u'a' + move.c1 - 1);
    if (captures) text += u'x';
    text += to;
    if (pawn && (move.r2 == 8 || move.r2 == 1)) text += QStringLiteral("=Q");
    return text;
}

}  // namespace quorvane
