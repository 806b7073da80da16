// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/access/typedmoves.h"

#include <QRegularExpression>

#include "chess/chessrules.h"
#include "training/solverjudge.h"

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

// The board with the castlings its pieces allow; the en passant square,
// when given, is the one a pawn capture may name.
std::optional<chess::Board> boardOf(const Position& grid, const QString& enPassant = QString())
{
    const auto board = solverBoard(grid, enPassant);
    if (!board) return std::nullopt;
    return board->withCastlingRights(board->rightsTheBoardAllows());
}

const char* pieceName(QChar sanLetter)
{
    switch (sanLetter.unicode()) {
        case u'K':
            return "king";
        case u'Q':
            return "queen";
        case u'R':
            return "rook";
        case u'B':
            return "bishop";
        case u'N':
            return "knight";
        default:
            return "pawn";
    }
}

}  // namespace

QString refusal(const QString& typed, const Position& grid)
{
    const auto board = boardOf(grid);
    if (!board) return QString();
    QString text = typed;
    text.replace(u'0', u'O');
    QString why;
    if (board->parseSan(text, &why) || why.startsWith(QLatin1String("ambiguous"))) return QString();
    if (text.startsWith(u'O')) {
        return text.count(u'-') == 2 ? QStringLiteral("White cannot castle queen side here.")
                                     : QStringLiteral("White cannot castle king side here.");
    }
    // The destination: the last square named.
    const QRegularExpressionMatch last =
        QRegularExpression(QStringLiteral("([a-h])([1-8])[^1-8]*$")).match(text);
    if (!last.hasMatch()) return QString();
    const QString destination = last.captured(0).left(2);
    // A pawn's capture on the sixth row may be en passant, which a board
    // text cannot tell.
    if (destination[1] == u'6' && text[0].isLower()) {
        const auto passing = boardOf(grid, destination);
        if (passing && passing->parseSan(text)) return QString();
    }
    const QChar kind = text[0].isUpper() ? text[0] : QChar(u'P');
    const int to =
        chess::squareOf(destination[0].unicode() - u'a', destination[1].digitValue() - 1);
    for (const chess::Move& move : board->legalMoves()) {
        if (move.to == to && QChar(board->at(move.from)) == kind)
            return QStringLiteral("%1 is no legal move here.").arg(typed);
    }
    return QStringLiteral("No white %1 can move to %2.")
        .arg(QLatin1String(pieceName(kind)), destination);
}

QString refusal(QPoint from, QPoint to, const Position& grid)
{
    const auto board = boardOf(grid);
    if (!board) return QString();
    const auto square = [](QPoint screen) {
        return chess::squareOf(screen.x() - 1, 8 - screen.y());
    };
    const auto moves = [&](const chess::Board& position) {
        for (const chess::Move& move : position.legalMoves()) {
            if (move.from == square(from) && move.to == square(to)) return true;
        }
        return false;
    };
    if (moves(*board)) return QString();
    // A pawn's capture on the sixth row may be en passant.
    const QString destination = chess::squareName(square(to));
    if (destination[1] == u'6') {
        const auto passing = boardOf(grid, destination);
        if (passing && moves(*passing)) return QString();
    }
    const QChar piece = QChar(board->at(square(from)));
    return QStringLiteral("The white %1 on %2 cannot move to %3.")
        .arg(QLatin1String(pieceName(piece.toUpper())), chess::squareName(square(from)),
             destination);
}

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
        auto square = castlingSquare(grid, queenSide);
        // A king away from its first row cannot castle: where the rules read
        // the board, the castling goes to the king's own square, which no
        // move lands on, so that it is refused rather than dropped unheard.
        const auto board = square ? std::nullopt : boardOf(grid);
        for (int at = 0; board && at < 64; ++at) {
            if (board->at(at) == 'K')
                square = screenSquare(chess::rankOf(at) + 1, chess::fileOf(at) + 1);
        }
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
