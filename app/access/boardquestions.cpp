// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/access/boardquestions.h"

#include <QStringList>

#include "app/access/boardspeech.h"

namespace quorvane {

namespace {

// The kinds in the order a side's pieces are told, by their board letters.
constexpr char16_t kKindLetters[] = {u'c', u'q', u'r', u'b', u'k', u'p'};

bool onBoard(int row, int column)
{
    return row >= 1 && row <= 8 && column >= 1 && column <= 8;
}

QString nameOf(int row, int column)
{
    return QString(QChar(u'a' + column - 1)) + QChar(u'0' + row);
}

bool isPiece(QChar piece)
{
    return !pieceKindName(piece).isEmpty();
}

QString side(bool white)
{
    return white ? QStringLiteral("white") : QStringLiteral("black");
}

QString capitalised(QString text)
{
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// "white rook".
QString pieceText(QChar piece)
{
    return side(piece.isLower()) + u' ' + pieceKindName(piece);
}

// The squares holding `piece`, rank by rank from the first, files from a.
QStringList squaresOf(const Position& grid, QChar piece)
{
    QStringList squares;
    for (int row = 1; row <= 8; ++row) {
        for (int column = 1; column <= 8; ++column) {
            if (grid(row, column) == piece) squares << nameOf(row, column);
        }
    }
    return squares;
}

// "White rook: a1. Black rooks: none."
QString whereThePiecesStand(const Position& grid, QChar whiteLetter)
{
    QStringList sides;
    for (const bool white : {true, false}) {
        const QChar piece = white ? whiteLetter : whiteLetter.toUpper();
        const QStringList squares = squaresOf(grid, piece);
        sides << capitalised(side(white)) + u' ' + pieceKindName(piece, squares.size() != 1) +
                     QStringLiteral(": ") +
                     (squares.isEmpty() ? QStringLiteral("none") : squares.join(QStringLiteral(", "))) +
                     u'.';
    }
    return sides.join(u' ');
}

// "File a: a1 white rook, a7 black pawn." for the squares given, empty ones
// left out.
QString whatStandsOn(const Position& grid, const QString& title,
                     const QVector<std::pair<int, int>>& squares)
{
    QStringList pieces;
    for (const auto& [row, column] : squares) {
        const QChar piece = grid(row, column);
        if (isPiece(piece)) pieces << nameOf(row, column) + u' ' + pieceText(piece);
    }
    return title + QStringLiteral(": ") +
           (pieces.isEmpty() ? QStringLiteral("empty") : pieces.join(QStringLiteral(", "))) + u'.';
}

// "White: queen, 2 rooks, 5 pawns, 24 points."
QString materialOf(const Position& grid, bool white)
{
    struct Worth {
        char16_t letter;
        int points;
    };
    static constexpr Worth kWorth[] = {{u'q', 9}, {u'r', 5}, {u'b', 3}, {u'k', 3}, {u'p', 1}};
    QStringList parts;
    int points = 0;
    for (const Worth& worth : kWorth) {
        const QChar piece = white ? QChar(worth.letter) : QChar(worth.letter).toUpper();
        const qsizetype count = squaresOf(grid, piece).size();
        if (count == 0) continue;
        points += static_cast<int>(count) * worth.points;
        parts << (count == 1 ? pieceKindName(piece)
                             : QString::number(count) + u' ' + pieceKindName(piece, true));
    }
    const QString pieces = parts.isEmpty() ? QStringLiteral("king only") : parts.join(QStringLiteral(", "));
    return capitalised(side(white)) + QStringLiteral(": ") + pieces + QStringLiteral(", ") +
           QString::number(points) + (points == 1 ? QStringLiteral(" point.") : QStringLiteral(" points."));
}

QString whoseMove(const BoardFacts& facts)
{
    if (facts.mateIn <= 0) return QStringLiteral("The test is over. Space for the next test.");
    return QStringLiteral("%1 to move and mate in %2.")
               .arg(facts.blackToMove ? QStringLiteral("Black") : QStringLiteral("White"))
               .arg(facts.mateIn) +
           u' ' + describePosition(facts.position);
}

}  // namespace

QString attackersOf(const Position& grid, int row, int column, bool white)
{
    const auto own = [&](int r, int c, char16_t letter) {
        return onBoard(r, c) && grid(r, c) == (white ? QChar(letter) : QChar(letter).toUpper());
    };
    // Each attacker with its board letter, told in the usual order.
    QVector<std::pair<QChar, QString>> found;
    const auto add = [&](int r, int c) { found.append({grid(r, c).toLower(), nameOf(r, c)}); };

    static constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2},
                                          {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (const auto& step : kKnight) {
        if (own(row + step[0], column + step[1], u'k')) add(row + step[0], column + step[1]);
    }
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            if ((dr || dc) && own(row + dr, column + dc, u'c')) add(row + dr, column + dc);
        }
    }
    // White's pawns take upwards, so they stand a row below what they attack.
    const int pawnRow = white ? row - 1 : row + 1;
    for (const int dc : {-1, 1}) {
        if (own(pawnRow, column + dc, u'p')) add(pawnRow, column + dc);
    }
    static constexpr int kLines[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                         {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int line = 0; line < 8; ++line) {
        const char16_t slider = line < 4 ? u'r' : u'b';
        int r = row + kLines[line][0];
        int c = column + kLines[line][1];
        while (onBoard(r, c) && !isPiece(grid(r, c))) {
            r += kLines[line][0];
            c += kLines[line][1];
        }
        if (own(r, c, slider) || own(r, c, u'q')) add(r, c);
    }

    QStringList told;
    for (const char16_t letter : kKindLetters) {
        QStringList squares;
        for (const auto& [piece, square] : found) {
            if (piece == QChar(letter)) squares << square;
        }
        squares.sort();
        for (const QString& square : squares) told << pieceKindName(QChar(letter)) + u' ' + square;
    }
    return told.isEmpty() ? QStringLiteral("none") : told.join(QStringLiteral(", "));
}

QString questionList()
{
    return QStringLiteral(
        "Questions, typed after a slash and ended with Enter: "
        "K, Q, R, B, N or P: where those pieces stand. "
        "a to h: what stands on a file. 1 to 8: what stands on a rank. "
        "A square such as e4: what stands there and what attacks it. "
        "l: the last move. m: the material. w: whose move it is, and the position. "
        "t: the running cycle, its time and its target. "
        "Escape drops a question.");
}

QString answerQuestion(const QString& question, const BoardFacts& facts)
{
    const QString q = question.trimmed();
    const Position& grid = facts.position;
    if (q.size() == 1) {
        const QChar c = q[0];
        const QChar letter = boardLetter(c);
        if (!letter.isNull()) return whereThePiecesStand(grid, letter);
        if (c >= u'a' && c <= u'h') {
            const int column = c.unicode() - u'a' + 1;
            QVector<std::pair<int, int>> squares;
            for (int row = 1; row <= 8; ++row) squares.append({row, column});
            return whatStandsOn(grid, QStringLiteral("File ") + c, squares);
        }
        if (c >= u'1' && c <= u'8') {
            const int row = c.digitValue();
            QVector<std::pair<int, int>> squares;
            for (int column = 1; column <= 8; ++column) squares.append({row, column});
            return whatStandsOn(grid, QStringLiteral("Rank ") + c, squares);
        }
        if (c == u'l') return facts.lastMove.isEmpty() ? QStringLiteral("No move played yet.")
                                                       : facts.lastMove;
        if (c == u'm') return materialOf(grid, true) + u' ' + materialOf(grid, false);
        if (c == u'w') return whoseMove(facts);
    }
    if (q.size() == 2 && q[0] >= u'a' && q[0] <= u'h' && q[1] >= u'1' && q[1] <= u'8') {
        const int row = q[1].digitValue();
        const int column = q[0].unicode() - u'a' + 1;
        const QChar piece = grid(row, column);
        return q + QStringLiteral(": ") +
               (isPiece(piece) ? pieceText(piece) : QStringLiteral("empty")) +
               QStringLiteral(". Attacked by white: ") + attackersOf(grid, row, column, true) +
               QStringLiteral(". Attacked by black: ") + attackersOf(grid, row, column, false) +
               u'.';
    }
    if (q == QLatin1String("?")) return questionList();
    return QStringLiteral("\"%1\" is no question. ").arg(q) + questionList();
}

}  // namespace quorvane
