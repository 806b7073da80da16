// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/access/typedmoves.h"

#include <QRegularExpression>

namespace quorvane {

namespace {

const QRegularExpression& movePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[KQRBN][a-h]?[1-8]?x?[a-h][1-8]"  // a piece's move
                       "|[a-h](?:x[a-h])?[1-8](?:=?[QRBN])?"  // a pawn's move
                       "|O-O(?:-O)?|0-0(?:-0)?"               // castling
                       ")[+#]?$"));
    return pattern;
}

const QRegularExpression& squarePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[a-h][1-8]$"));
    return pattern;
}

// Whether the text is a whole move, or the start of one.
bool couldBeMove(const QString& text)
{
    const auto match = movePattern().match(text, 0, QRegularExpression::PartialPreferCompleteMatch);
    return match.hasMatch() || match.hasPartialMatch();
}

QPoint screenSquare(int row, int column)
{
    return QPoint(column, 9 - row);
}

// The king's destination of a castling, for a white king on its first row:
// short castling goes towards the nearer corner.
std::optional<QPoint> castlingSquare(const Position& grid, bool queenSide)
{
    for (const int column : {5, 4}) {
        if (grid(1, column) != u'c') continue;
        const int towardsNear = column == 5 ? 2 : -2;
        return screenSquare(1, column + (queenSide ? -towardsNear : towardsNear));
    }
    return std::nullopt;
}

}  // namespace

TypedMoves::Outcome TypedMoves::type(QChar character)
{
    QString longer = text_ + character;
    if (!couldBeMove(longer)) {
        // A new start, if the character can begin something.
        longer = QString(character);
        if (!couldBeMove(longer)) return Outcome::Ignored;
        clicked_ = false;
    }
    text_ = longer;
    if (!clicked_ && squarePattern().match(text_).hasMatch()) {
        square_ = screenSquare(text_[1].digitValue(), text_[0].unicode() - u'a' + 1);
        clicked_ = true;
        return Outcome::Square;
    }
    return Outcome::Taken;
}

std::optional<QPoint> TypedMoves::enter(const Position& grid)
{
    const QString text = text_;
    const bool clicked = clicked_;
    clear();
    if (clicked || !movePattern().match(text).hasMatch()) return std::nullopt;
    if (text.startsWith(u'O') || text.startsWith(u'0')) {
        const bool queenSide = text.count(u'-') == 2;
        const auto square = castlingSquare(grid, queenSide);
        if (square) square_ = *square;
        return square;
    }
    // The destination is the last square named: "Rae8", "exd5", "e8=Q".
    for (qsizetype i = text.size() - 1; i > 0; --i) {
        if (text[i].isDigit() && text[i - 1] >= u'a' && text[i - 1] <= u'h') {
            square_ = screenSquare(text[i].digitValue(), text[i - 1].unicode() - u'a' + 1);
            return square_;
        }
    }
    return std::nullopt;
}

void TypedMoves::erase()
{
    text_.chop(1);
    clicked_ = false;
}

void TypedMoves::clear()
{
    text_.clear();
    clicked_ = false;
}

}  // namespace quorvane
