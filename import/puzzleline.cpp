// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/puzzleline.h"

#include <QSet>
#include <optional>

#include "chess/matesolver.h"
#include "store/testsides.h"

namespace quorvane::import {

using chess::Board;
using chess::MateSolver;
using chess::Move;

namespace {

inline constexpr int kMaxEntries = 51;  // what the builder keeps of a moves text

QString ply(int index, const Move& m)
{
    return QStringLiteral("%1 %2").arg(index % 2 == 0
                                           ? QStringLiteral("white's move %1").arg(index / 2 + 1)
                                           : QStringLiteral("black's reply %1").arg(index / 2 + 1),
                                       Board::uci(m));
}

// Why black's reply cannot be written, or an empty text.
QString blackLimit(const Move& m)
{
    if (m.castling) return QStringLiteral("black castles");
    if (m.promotion) return QStringLiteral("a black pawn promotes");
    if (m.enPassant) return QStringLiteral("an en passant capture");
    return {};
}

// A white move of the rebuilt line: where it was chosen and what is left
// to check there once the whole line is known.
struct WhiteNode {
    Board board;
    int k = 0;  // the mate must come in exactly k moves from here
    int plyIndex = 0;
    Move key;
    size_t scanned = 0;  // moves of legalMoves() already found not to mate
};

// The key at a node that must mate within k: the source's move, which must
// mate within k (the line still follows the source), or else the first
// move that does, in our rules' order (a promotion's queen comes first), so
// every run rebuilds the same line.
bool findKey(MateSolver& solver, WhiteNode* node, const Move* sourceMove, QString* error)
{
    const Board& board = node->board;
    const int k = node->k;
    const QString where = QStringLiteral("at white's move %1").arg(node->plyIndex / 2 + 1);
    if (sourceMove) {
        if (solver.moveMatesWithin(board, *sourceMove, k)) {
            node->key = *sourceMove;
            return true;
        }
        if (k == 1) {
            *error = QStringLiteral("the source's move %1 does not mate %2")
                         .arg(Board::uci(*sourceMove), where);
            return false;
        }
        bool noReply = false;
        const auto escape = solver.refutation(board, *sourceMove, k, &noReply);
        *error = escape ? QStringLiteral("after %1, black's reply %2 escapes the mate in %3")
                              .arg(ply(node->plyIndex, *sourceMove), Board::uci(*escape))
                              .arg(k)
                        : QStringLiteral("after %1 black is stalemated, no mate in %2")
                              .arg(ply(node->plyIndex, *sourceMove))
                              .arg(k);
        return false;
    }
    const std::vector<Move> legal = board.legalMoves();
    for (size_t i = 0; i < legal.size(); ++i) {
        if (!solver.moveMatesWithin(board, legal[i], k)) continue;
        node->key = legal[i];
        node->scanned = i + 1;
        return true;
    }
    *error = k == 1 ? QStringLiteral("no mate in one %1").arg(where)
                    : QStringLiteral("no forced mate in %1 %2").arg(k).arg(where);
    return false;
}

// The squares that mate within k at the node (the key's among them), after
// checking there is no shorter mate. With KeyRule::Unique a second square
// is a fault, and the search stops at the first one (moves to the key's
// square need no search).
bool countKeys(MateSolver& solver, const WhiteNode& node, KeyRule rule, int* keys, QString* error)
{
    const Board& board = node.board;
    const int k = node.k;
    const QString where = QStringLiteral("at white's move %1").arg(node.plyIndex / 2 + 1);
    if (k > 1) {
        if (const int shorter = solver.shortestMate(board, k - 1)) {
            *error = QStringLiteral("there is a mate in %1 %2, shorter than the mate in %3 stated")
                         .arg(shorter)
                         .arg(where)
                         .arg(k);
            return false;
        }
    }
    const std::vector<Move> legal = board.legalMoves();
    QSet<int> others;
    for (size_t i = node.scanned; i < legal.size(); ++i) {
        const Move& m = legal[i];
        if (m.to == node.key.to || others.contains(m.to)) continue;
        if (!solver.moveMatesWithin(board, m, k)) continue;
        if (k > 1 && rule == KeyRule::Unique) {
            *error = QStringLiteral("a second square also mates in %1 %2: %3 besides %4")
                         .arg(k)
                         .arg(where, Board::uci(m), Board::uci(node.key));
            return false;
        }
        others.insert(m.to);
    }
    if (!others.isEmpty() && rule == KeyRule::Unique) {
        QStringList names{chess::squareName(node.key.to)};
        for (int sq : others) names << chess::squareName(sq);
        names.sort();
        *error = QStringLiteral("more than one square mates %1 (%2)").arg(where, names.join(u", "));
        return false;
    }
    *keys = 1 + int(others.size());
    return true;
}

}  // namespace

Move mirroredMove(Move m)
{
    auto flip = [](int sq) { return chess::squareOf(chess::fileOf(sq), 7 - chess::rankOf(sq)); };
    m.from = flip(m.from);
    m.to = flip(m.to);
    return m;
}

bool prepareLine(const SourcePuzzle& source, PuzzleLine* line, QString* error)
{
    if (!source.readError.isEmpty()) {
        *error = source.readError;
        return false;
    }
    QString why;
    const auto start = Board::fromFen(source.fen, &why);
    if (!start) {
        *error = QStringLiteral("illegal FEN \"%1\": %2").arg(source.fen, why);
        return false;
    }
    Board board = *start;
    std::vector<Move> moves;
    for (int i = 0; i < source.moves.size(); ++i) {
        const auto move = source.uciMoves ? board.parseUci(source.moves[i], &why)
                                          : board.parseSan(source.moves[i], &why);
        if (!move) {
            *error = QStringLiteral("move %1 of the solution: %2").arg(i + 1).arg(why);
            return false;
        }
        moves.push_back(*move);
        board = board.after(*move);
    }
    Board first = *start;
    std::optional<PuzzleLine::MoveBefore> before;
    // A PGN line that the opponent's move starts: an even number of moves
    // ending in mate, given by the side not to move at the start.
    const bool opponentFirst = source.opponentMovesFirst ||
                               (moves.size() >= 2 && moves.size() % 2 == 0 && board.isCheckmate());
    if (opponentFirst) {
        if (moves.empty()) {
            *error = QStringLiteral("no moves at all");
            return false;
        }
        before = PuzzleLine::MoveBefore{first, moves.front()};
        first = first.after(moves.front());
        moves.erase(moves.begin());
    }
    if (moves.empty()) {
        *error = QStringLiteral("the solution has no moves");
        return false;
    }
    // The side to move at the start gives the mate: a line of an even
    // number of moves ends with the defender's, whether or not it mates.
    if (moves.size() % 2 == 0) {
        *error =
            board.isCheckmate()
                ? QStringLiteral("the line ends with the defending side giving mate")
                : QStringLiteral("the line ends with a reply of the defending side, not in mate");
        return false;
    }
    if (!board.isCheckmate()) {
        *error = QStringLiteral("the line does not end in mate");
        return false;
    }
    line->mirrored = first.sideToMove() == chess::Side::Black;
    if (line->mirrored) {
        first = first.mirrored();
        for (Move& m : moves) m = mirroredMove(m);
        if (before)
            before = PuzzleLine::MoveBefore{before->board.mirrored(), mirroredMove(before->move)};
    }
    line->before = before;
    line->start = first;
    line->moves = moves;
    line->depth = int(moves.size() + 1) / 2;
    if (source.statedDepth && source.statedDepth != line->depth) {
        *error = QStringLiteral("the solution is a mate in %1, but the puzzle says mate in %2")
                     .arg(line->depth)
                     .arg(source.statedDepth);
        return false;
    }
    *error = formatLimit(*line);
    return error->isEmpty();
}

QString formatLimit(const PuzzleLine& line)
{
    if (line.start.sideToMove() != chess::Side::White) return QStringLiteral("black is to move");
    for (size_t i = 0; i < line.moves.size(); ++i) {
        const Move& m = line.moves[i];
        if (i % 2 == 1) {
            const QString limit = blackLimit(m);
            if (!limit.isEmpty())
                return QStringLiteral("%1 (%2), which the moves format cannot show")
                    .arg(limit, ply(int(i), m));
        } else if (m.enPassant) {
            return QStringLiteral("an en passant capture (%1), which the moves format cannot show")
                .arg(ply(int(i), m));
        } else if (m.promotion && m.promotion != 'q') {
            return QStringLiteral(
                       "white promotes to a piece other than a queen (%1); the trainer always "
                       "makes a queen")
                .arg(ply(int(i), m));
        }
    }
    const int entries = entryCount(line);
    if (entries > kMaxEntries)
        return QStringLiteral("the line needs %1 entries, more than the %2 a record keeps")
            .arg(entries)
            .arg(kMaxEntries);
    return {};
}

int entryCount(const PuzzleLine& line)
{
    int entries = 0;
    for (size_t i = 0; i < line.moves.size(); ++i)
        entries += (i % 2 == 0 && line.moves[i].castling) ? 2 : 1;
    return entries;
}

QString keysText(const std::vector<int>& keys)
{
    QStringList counts;
    for (int n : keys) counts << QString::number(n);
    return counts.join(u',');
}

bool verifyLine(MateSolver& solver, PuzzleLine* line, QString* error, KeyRule rule)
{
    // The line is rebuilt first, the keys and the longest defences; what
    // makes each key the only answer is checked after, from the last white
    // move back to the first. The verdict is the same in any order, but a
    // fault near the end of a line is found by small searches before the
    // large ones at the start.
    Board board = line->start;
    std::vector<Move> rebuilt;
    std::vector<WhiteNode> whiteNodes;
    bool onSourceLine = true;
    for (int k = line->depth; k >= 1; --k) {
        const size_t at = rebuilt.size();
        const Move* sourceMove =
            onSourceLine && at < line->moves.size() ? &line->moves[at] : nullptr;
        WhiteNode node{board, k, int(at), {}, 0};
        if (!findKey(solver, &node, sourceMove, error)) return false;
        const Move white = node.key;
        whiteNodes.push_back(std::move(node));
        rebuilt.push_back(white);
        board = board.after(white);
        if (k == 1) break;

        // Score every reply; keep a longest defence, the source's on a tie.
        const Move* sourceReply =
            onSourceLine && at + 1 < line->moves.size() ? &line->moves[at + 1] : nullptr;
        int longest = 0;
        std::vector<std::pair<Move, int>> scored;
        for (const Move& reply : board.legalMoves()) {
            const int mate = solver.shortestMate(board.after(reply), k - 1);
            if (mate == 0) {
                *error = QStringLiteral("after %1, black's reply %2 escapes the mate in %3")
                             .arg(ply(int(at), white), Board::uci(reply))
                             .arg(k);
                return false;
            }
            scored.emplace_back(reply, mate);
            longest = qMax(longest, mate);
        }
        if (longest < k - 1) {
            *error = QStringLiteral("after %1 mate comes in %2, sooner than stated")
                         .arg(ply(int(at), white))
                         .arg(longest + 1);
            return false;
        }
        const Move* pick = nullptr;
        QString limit;
        for (const auto& [reply, mate] : scored) {
            if (mate != longest) continue;
            if (!blackLimit(reply).isEmpty()) {
                limit = blackLimit(reply);
                continue;
            }
            if (sourceReply && reply == *sourceReply) pick = &reply;
            if (!pick) pick = &reply;
        }
        if (!pick) {
            *error = QStringLiteral(
                         "black's longest defence after %1 is a move the format cannot show (%2)")
                         .arg(ply(int(at), white), limit);
            return false;
        }
        onSourceLine = onSourceLine && sourceMove && sourceReply && *pick == *sourceReply;
        rebuilt.push_back(*pick);
        board = board.after(*pick);
    }
    if (!board.isCheckmate()) {
        *error = QStringLiteral("the rebuilt line does not end in mate");
        return false;
    }
    std::vector<int> keys(whiteNodes.size());
    for (size_t i = whiteNodes.size(); i-- > 0;)
        if (!countKeys(solver, whiteNodes[i], rule, &keys[i], error)) return false;
    line->moves = rebuilt;
    line->keys = keys;
    *error = formatLimit(*line);
    return error->isEmpty();
}

bool proveLine(MateSolver& solver, PuzzleLine* line, QString* why, KeyRule rule)
{
    const PuzzleLine given = *line;
    if (!verifyLine(solver, line, why, rule)) return false;
    const auto allowed = given.start.rightsTheBoardAllows();
    if (given.start.castlingRights() == allowed) return true;
    PuzzleLine withCastling = given;
    withCastling.start = given.start.withCastlingRights(allowed);
    QString whyNot;
    if (verifyLine(solver, &withCastling, &whyNot, rule) && withCastling.moves == line->moves)
        return true;
    *why = QStringLiteral("the solution changes when castling is allowed, as the board suggests") +
           (whyNot.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(whyNot));
    return false;
}

namespace {

// The four digits r1 c1 r2 c2 of a move entry.
QByteArray entryDigits(int from, int to)
{
    QByteArray digits;
    for (int sq : {from, to}) {
        digits += char('1' + chess::rankOf(sq));
        digits += char('1' + chess::fileOf(sq));
    }
    return digits;
}

// The 64 letters of the board text, row 1 first.
QByteArray boardText(const Board& start)
{
    QByteArray board;
    for (int sq = 0; sq < 64; ++sq) {
        const char p = start.at(sq);
        char letter = '*';
        switch (p) {
            case 'K':
                letter = 'c';
                break;
            case 'Q':
                letter = 'q';
                break;
            case 'R':
                letter = 'r';
                break;
            case 'B':
                letter = 'b';
                break;
            case 'N':
                letter = 'k';
                break;
            case 'P':
                letter = 'p';
                break;
            case 'k':
                letter = 'C';
                break;
            case 'q':
                letter = 'Q';
                break;
            case 'r':
                letter = 'R';
                break;
            case 'b':
                letter = 'B';
                break;
            case 'n':
                letter = 'K';
                break;
            case 'p':
                letter = 'P';
                break;
            default:
                break;
        }
        board += letter;
    }
    return board;
}

}  // namespace

QByteArray cmateRecord(const PuzzleLine& line)
{
    QByteArray moves;
    auto entry = [&](int from, int to) { moves += entryDigits(from, to) + ' '; };
    for (size_t i = 0; i < line.moves.size(); ++i) {
        const Move& m = line.moves[i];
        entry(m.from, m.to);
        // The trainer plays a castling as the king's entry, then the rook's.
        if (m.castling) {
            const bool kingSide = m.to > m.from;
            entry(kingSide ? m.from + 3 : m.from - 4, kingSide ? m.from + 1 : m.from - 1);
        }
    }
    moves = moves.leftJustified(395, ' ', true);
    return moves + boardText(line.start);
}

QStringList sideFields(const PuzzleLine& line)
{
    QStringList fields;
    if (line.mirrored) fields << QLatin1String(kSideField) + QLatin1String(kBlackSide);
    if (line.before)
        fields << QLatin1String(kBeforeField) +
                      QString::fromLatin1(
                          entryDigits(line.before->move.from, line.before->move.to) + ' ' +
                          boardText(line.before->board));
    return fields;
}

}  // namespace quorvane::import
