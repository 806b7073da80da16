// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "training/solverjudge.h"

#include <cctype>
#include <cstring>

namespace quorvane {

using chess::Board;
using chess::Move;

namespace {

// The longest mate judged: the solver answers a mate in 4 in milliseconds,
// but a deeper search can take seconds, which a click must not wait for.
constexpr int kMovesJudgedAtMost = 4;

// Trainer letters against FEN letters, white first.
constexpr char kTrainerLetters[] = "cqrbkpCQRBKP";
constexpr char kFenLetters[] = "KQRBNPkqrbnp";

int squareOfCell(int row, int column)
{
    return (row - 1) * 8 + (column - 1);
}

// The entry that moves a piece from `from` to `to`.
QString entryText(int from, int to)
{
    return QStringLiteral("%1%2%3%4")
        .arg(chess::rankOf(from) + 1)
        .arg(chess::fileOf(from) + 1)
        .arg(chess::rankOf(to) + 1)
        .arg(chess::fileOf(to) + 1);
}

// The entries of a move: a castling is the king's, then the rook's.
void addEntries(QStringList& entries, const Move& m)
{
    entries << entryText(m.from, m.to);
    if (m.castling) {
        const bool kingSide = m.to > m.from;
        entries << entryText(kingSide ? m.from + 3 : m.from - 4,
                             kingSide ? m.from + 1 : m.from - 1);
    }
}

// A move the trainer plays as the solver means it: it removes no pawn taken
// en passant and makes a queen of every pawn that promotes, and black's
// castling has no entry it knows.
bool trainerCanPlay(const Board& board, const Move& m)
{
    if (m.enPassant) return false;
    if (m.promotion && m.promotion != 'q') return false;
    return !(m.castling && board.sideToMove() == chess::Side::Black);
}

// The white moves of the rest of the line, the next one counted, when the
// rest is a legal line on `board` that ends with white's mate.
std::optional<int> movesLeftOnLine(Board board, const Line& line)
{
    int whiteMoves = 0;
    bool whiteMovedLast = false;
    for (int i = line.MoveIndex + 1;; ++i) {
        const MoveEntry entry = line.entry(i);
        if (!entry.isMove()) {
            if (!entry.text.isEmpty() || !whiteMovedLast || !board.isCheckmate())
                return std::nullopt;
            return whiteMoves;
        }
        const std::optional<Move> m = moveOfEntry(board, entry);
        if (!m) return std::nullopt;
        // The rook's entry of a castling belongs to the king's move.
        if (m->castling) {
            const bool kingSide = m->to > m->from;
            if (line.entry(i + 1).text != entryText(kingSide ? m->from + 3 : m->from - 4,
                                                    kingSide ? m->from + 1 : m->from - 1))
                return std::nullopt;
            ++i;
        }
        whiteMovedLast = board.sideToMove() == chess::Side::White;
        if (whiteMovedLast) ++whiteMoves;
        board = board.after(*m);
    }
}

}  // namespace

std::optional<Board> solverBoard(const Position& grid, const QString& enPassant)
{
    QString fen;
    for (int row = 8; row >= 1; --row) {
        int empty = 0;
        for (int column = 1; column <= 8; ++column) {
            const QChar cell = grid(row, column);
            if (cell == kEmptySquare) {
                ++empty;
                continue;
            }
            const char* letter =
                cell.unicode() < 128 ? std::strchr(kTrainerLetters, char(cell.unicode())) : nullptr;
            if (!letter || cell.unicode() == 0) return std::nullopt;
            if (empty) fen += QString::number(empty);
            empty = 0;
            fen += QLatin1Char(kFenLetters[letter - kTrainerLetters]);
        }
        if (empty) fen += QString::number(empty);
        if (row > 1) fen += u'/';
    }
    // Rights the board does not allow are dropped by the reader.
    return Board::fromFen(fen + QStringLiteral(" w KQ ") +
                          (enPassant.isEmpty() ? QStringLiteral("-") : enPassant) +
                          QStringLiteral(" 0 1"));
}

Position gridOf(const Board& board)
{
    Position grid;
    for (int square = 0; square < 64; ++square) {
        const char piece = board.at(square);
        const char* letter = piece == '.' ? nullptr : std::strchr(kFenLetters, piece);
        grid(chess::rankOf(square) + 1, chess::fileOf(square) + 1) =
            letter ? QChar(QLatin1Char(kTrainerLetters[letter - kFenLetters])) : kEmptySquare;
    }
    return grid;
}

std::optional<Move> moveOfEntry(const Board& board, const MoveEntry& entry)
{
    if (!entry.isMove()) return std::nullopt;
    const int from = squareOfCell(entry.r1, entry.c1);
    const int to = squareOfCell(entry.r2, entry.c2);
    for (const Move& m : board.legalMoves()) {
        if (m.from == from && m.to == to && (m.promotion == 0 || m.promotion == 'q')) return m;
    }
    return std::nullopt;
}

QString writtenMove(const Board& board, const Move& m)
{
    QString text;
    if (m.castling) {
        text = m.to > m.from ? QStringLiteral("O-O") : QStringLiteral("O-O-O");
    } else {
        const char piece = char(std::toupper(board.at(m.from)));
        const bool pawn = piece == 'P';
        const bool captures = board.at(m.to) != '.' || m.enPassant;
        if (!pawn) {
            text += QLatin1Char(piece);
            // Another piece of the kind that can go there too.
            bool other = false, sameFile = false, sameRank = false;
            for (const Move& o : board.legalMoves()) {
                if (o.to != m.to || o.from == m.from || board.at(o.from) != board.at(m.from))
                    continue;
                other = true;
                sameFile |= chess::fileOf(o.from) == chess::fileOf(m.from);
                sameRank |= chess::rankOf(o.from) == chess::rankOf(m.from);
            }
            const QString from = chess::squareName(m.from);
            if (other && !sameFile)
                text += from[0];
            else if (other && !sameRank)
                text += from[1];
            else if (other)
                text += from;
        } else if (captures) {
            text += chess::squareName(m.from)[0];
        }
        if (captures) text += u'x';
        text += chess::squareName(m.to);
        if (m.promotion) text += u'=' + QChar(QLatin1Char(char(std::toupper(m.promotion))));
    }
    const Board after = board.after(m);
    if (after.isCheckmate())
        text += u'#';
    else if (after.inCheck())
        text += u'+';
    return text;
}

SolverJudge::SolverJudge() : solver_(18) {}

QString SolverJudge::nextMoveName(const Position& grid, const Line& line)
{
    const std::optional<Board> board = solverBoard(grid);
    if (!board || !movesLeftOnLine(*board, line)) return {};
    const std::optional<Move> next = moveOfEntry(*board, line.peek());
    return next ? writtenMove(*board, *next) : QString();
}

std::optional<QStringList> SolverJudge::lineAfter(const Board& board, const Move& move, int n)
{
    // Black's longest defence, then white's first key that keeps the
    // shortest mate, to the end; nothing when the trainer could not play it.
    QStringList entries;
    addEntries(entries, move);
    Board at = board.after(move);
    int left = n - 1;
    while (!at.isCheckmate()) {
        std::optional<Move> defence;
        int longest = 0;
        for (const Move& reply : at.legalMoves()) {
            if (!trainerCanPlay(at, reply)) continue;
            const int mate = solver_.shortestMate(at.after(reply), left);
            if (mate > longest) {
                longest = mate;
                defence = reply;
            }
        }
        if (!defence) return std::nullopt;
        addEntries(entries, *defence);
        at = at.after(*defence);
        std::optional<Move> key;
        for (const Move& k : solver_.keys(at, longest)) {
            if (trainerCanPlay(at, k)) {
                key = k;
                break;
            }
        }
        if (!key) return std::nullopt;
        addEntries(entries, *key);
        at = at.after(*key);
        left = longest - 1;
    }
    return entries;
}

SquareVerdict SolverJudge::judge(const Position& grid, const Line& line, int x, int y, int fromX,
                                 int fromY)
{
    SquareVerdict verdict;
    const MoveEntry next = line.peek();
    const bool linesOwn =
        next.landsOn(x, y) && (fromX == 0 || (next.startX() == fromX && next.startY() == fromY));
    if (!next.isMove() || linesOwn) return verdict;
    const std::optional<Board> board = solverBoard(grid);
    if (!board) return verdict;
    const std::optional<int> movesLeft = movesLeftOnLine(*board, line);
    if (!movesLeft || *movesLeft > kMovesJudgedAtMost) return verdict;
    verdict.movesLeft = *movesLeft;
    const int n = *movesLeft;

    // Black may castle, where the board allows it, when a move's mate is
    // decided: a mate that castling would escape is none. The line itself
    // is written without black's castling, which the trainer cannot play.
    const Board strict = board->withCastlingRights(board->rightsTheBoardAllows());

    const int to = squareOfCell(9 - y, x);
    const int from = fromX ? squareOfCell(9 - fromY, fromX) : -1;
    std::vector<Move> moves;
    bool reachable = false;
    for (const Move& m : board->legalMoves()) {
        if (m.to != to || (from >= 0 && m.from != from)) continue;
        reachable = true;
        // Clicks move no king two files: a castling is no answer here.
        if (!m.castling && trainerCanPlay(*board, m)) moves.push_back(m);
    }
    if (!reachable) {
        verdict.kind = SquareVerdict::Unreachable;
        return verdict;
    }
    if (moves.empty()) return verdict;

    for (const Move& m : moves) {
        if (!solver_.moveMatesWithin(strict, m, n)) continue;
        if (std::optional<QStringList> entries = lineAfter(*board, m, n)) {
            verdict.kind = SquareVerdict::Mates;
            verdict.entries = *entries;
            return verdict;
        }
    }

    // No move to the square mates in time. Of two pieces that go there the
    // one refuted is the more forcing: a check before a capture before a
    // quiet move, as a player looking for mate tries them.
    const auto forcing = [&](const Move& m) {
        const Board after = board->after(m);
        return after.inCheck() ? 2 : board->at(m.to) != '.' ? 1 : 0;
    };
    const Move* wrong = &moves.front();
    for (const Move& m : moves) {
        if (forcing(m) > forcing(*wrong)) wrong = &m;
    }
    verdict.kind = SquareVerdict::Refuted;
    verdict.board = strict;
    verdict.wrong = *wrong;
    return verdict;
}

void SolverJudge::refute(SquareVerdict& verdict)
{
    if (verdict.kind != SquareVerdict::Refuted || !verdict.board) return;
    const Board& board = *verdict.board;
    const Move& wrong = verdict.wrong;
    const Board afterWrong = board.after(wrong);
    verdict.wrongName = writtenMove(board, wrong);
    verdict.wrongEntry = MoveEntry::parse(entryText(wrong.from, wrong.to));
    verdict.afterWrong = gridOf(afterWrong);
    bool noReply = false;
    std::optional<Move> answer = solver_.refutation(board, wrong, verdict.movesLeft, &noReply);
    if (!answer) {
        const std::vector<Move> replies = afterWrong.legalMoves();
        if (replies.empty()) {
            verdict.stalemate = true;
            return;
        }
        // No mate in one: any reply shows it.
        answer = replies.front();
    }
    verdict.answerName = writtenMove(afterWrong, *answer);
    verdict.answerEntry = MoveEntry::parse(entryText(answer->from, answer->to));
    verdict.afterAnswer = gridOf(afterWrong.after(*answer));
}

}  // namespace quorvane
