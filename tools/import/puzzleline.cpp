// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/import/puzzleline.h"

#include <QSet>

#include "tools/import/stockfish.h"

namespace quorvane::import {

using chess::Board;
using chess::Move;

namespace {

// Turns a source puzzle into a line with white to move, has the mate solver rebuild and judge it,
// and writes it out as a fixed-length record. prepareLine fills a PuzzleLine, proveLine runs
// verifyLine on it once or twice, and cmateRecord encodes the result. Throughout, even indexes in
// the moves are white's and odd ones black's, so moves may only be added or dropped in ways that
// keep this parity. cmateRecord checks nothing itself: it relies on formatLimit having found no
// obstacle, which prepareLine and verifyLine both ask last.
inline constexpr int kMaxEntries = 51;  // what the builder keeps of a moves text

// Search limits for a mate in n: the nominal depth 2n - 1 plies with room for
// the engine's reductions, and a time cap so one hard position cannot stall
// a whole import.
int searchDepth(int n)
{
    return 2 * n + 10;
}
int searchTime(int n)
{
    return 2000 + 2000 * n;
}

// Each search stops once its answer can no longer change what the proof
// decides (see mateSettling below). QUORVANE_PROOF_FULL_DEPTH=1 runs every
// search to its full depth instead, as the importer once did; it exists so
// the benchmark can time both in one run.
bool fullDepthProofs()
{
    static const bool full = qEnvironmentVariableIntValue("QUORVANE_PROOF_FULL_DEPTH") == 1;
    return full;
}

// The `mateWithin` for a search whose caller decides on "mate in fewer
// than n" against "mate in n (or none)": a mate in fewer than n found by any
// iteration settles it, since deeper iterations only find shorter mates. A
// mate in 2 settles even a question about n = 2 because every caller has
// already ruled out a mate in one with our own rules.
int mateSettling(int n)
{
    return fullDepthProofs() ? 0 : qMax(n - 1, 2);
}

bool mateInOne(const Board& board)
{
    for (const Move& m : board.legalMoves())
        if (board.after(m).isCheckmate()) return true;
    return false;
}

// Whether white's move `m` mates in at most two: every reply leaves a mate
// in one. False for a move that mates or stalemates at once; the callers
// have ruled out a mate in one first.
bool forcesMateInTwo(const Board& board, const Move& m)
{
    const Board after = board.after(m);
    const std::vector<Move> replies = after.legalMoves();
    if (replies.empty()) return false;
    for (const Move& reply : replies)
        if (!mateInOne(after.after(reply))) return false;
    return true;
}

Move mirroredMove(Move m)
{
    // Keeps the file and reverses the rank: e7 to e5 becomes e2 to e4. The castling, promotion and
    // en passant marks stay as they were.
    auto flip = [](int sq) { return chess::squareOf(chess::fileOf(sq), 7 - chess::rankOf(sq)); };
    m.from = flip(m.from);
    m.to = flip(m.to);
    return m;
}

// Names a move for error texts. The index counts from 0 with white first, so 0 gives "white's move
// 1", 1 gives "black's reply 1" and 4 gives "white's move 3".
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

// The mate white has after black's reply: exact for a mate in one, from the
// engine beyond; 0 when none within `limit` moves was seen.
int whiteMate(Stockfish& engine, const Board& board, int limit)
{
    if (mateInOne(board)) return 1;
    if (limit < 2) return 0;
    // The caller tells apart no mate within `limit`, a mate in exactly
    // `limit` and a shorter one; how much shorter does not matter to it.
    const EngineScore s =
        engine.search(board.fen(), {}, searchDepth(limit), searchTime(limit), mateSettling(limit));
    return s.mateIn > 0 ? s.mateIn : 0;
}

// At k = 2, by our rules: true when no move to another square than the
// chosen one mates within two; otherwise fails with the reason.
bool onlyOneSquareMatesInTwo(const Board& board, int k, const Move& chosen, const QString& where,
                             QString* error)
{
    for (const Move& m : board.legalMoves()) {
        if (m.to == chosen.to || !forcesMateInTwo(board, m)) continue;
        *error = QStringLiteral("a second square also mates in %1 %2: %3 besides %4")
                     .arg(k)
                     .arg(where, Board::uci(m), Board::uci(chosen));
        return false;
    }
    return true;
}

// Chooses white's move at a node that must mate in exactly k, checking that
// no shorter mate exists and that one destination square alone keeps it.
bool chooseWhiteMove(Stockfish& engine, const Board& board, int k, const Move* sourceMove,
                     int plyIndex, Move* chosen, QString* error)
{
    const std::vector<Move> legal = board.legalMoves();
    const QString where = QStringLiteral("at white's move %1").arg(plyIndex / 2 + 1);
    if (k == 1) {
        std::vector<Move> mates;
        QSet<int> squares;
        for (const Move& m : legal) {
            if (board.after(m).isCheckmate()) {
                mates.push_back(m);
                squares.insert(m.to);
            }
        }
        if (mates.empty()) {
            *error = QStringLiteral("no mate in one %1").arg(where);
            return false;
        }
        if (squares.size() > 1) {
            QStringList names;
            for (int sq : squares) names << chess::squareName(sq);
            names.sort();
            *error =
                QStringLiteral("more than one square mates %1 (%2)").arg(where, names.join(u", "));
            return false;
        }
        const Move* pick = nullptr;
        for (const Move& m : mates) {
            if (sourceMove && m == *sourceMove) pick = &m;
        }
        if (sourceMove && !pick) {
            *error = QStringLiteral("the source's move %1 does not mate %2")
                         .arg(Board::uci(*sourceMove), where);
            return false;
        }
        // The trainer turns a pawn on the last row into a queen, so a mate by
        // promotion is stored as the queen's when that mates too.
        if (!pick) pick = &mates.front();
        if (pick->promotion && pick->promotion != 'q') {
            for (const Move& m : mates)
                if (m.from == pick->from && m.promotion == 'q') pick = &m;
        }
        *chosen = *pick;
        return true;
    }

    // Settled with our own rules before any search: a mate in one here is
    // a shorter mate, and at k = 2 the source's move must leave a mate in
    // one after every reply (the check the replies get below, made first).
    if (!fullDepthProofs()) {
        if (mateInOne(board)) {
            *error = QStringLiteral("there is a mate in 1 %1, shorter than the mate in %2 stated")
                         .arg(where)
                         .arg(k);
            return false;
        }
        if (k == 2 && sourceMove) {
            const Board after = board.after(*sourceMove);
            for (const Move& reply : after.legalMoves()) {
                if (!mateInOne(after.after(reply))) {
                    *error = QStringLiteral("after %1, black's reply %2 escapes the mate in %3")
                                 .arg(ply(plyIndex, *sourceMove), Board::uci(reply))
                                 .arg(k);
                    return false;
                }
            }
        }
    }
    // At k = 2 our rules answer exactly what the searches below ask: with
    // no mate in one and the source's move mating in two, the shortest mate
    // is the source's mate in 2, and another square mates within two only
    // if one of its moves forces it.
    const bool exactTwo = k == 2 && !fullDepthProofs();
    const QString fen = board.fen();
    if (exactTwo && sourceMove) {
        *chosen = *sourceMove;
        return onlyOneSquareMatesInTwo(board, k, *chosen, where, error);
    }
    const EngineScore all = engine.search(fen, {}, searchDepth(k), searchTime(k), mateSettling(k));
    EngineScore key;
    if (sourceMove)
        key = engine.search(fen, {Board::uci(*sourceMove)}, searchDepth(k), searchTime(k),
                            mateSettling(k));
    if (!all.ok || (sourceMove && !key.ok)) {
        *error = QStringLiteral("the engine did not answer %1").arg(where);
        return false;
    }
    int shortest = 0;
    for (int m : {all.mateIn, key.mateIn})
        if (m > 0 && (shortest == 0 || m < shortest)) shortest = m;
    if (shortest == 0) {
        *error = QStringLiteral("no forced mate in %1 found %2").arg(k).arg(where);
        return false;
    }
    if (shortest < k) {
        *error = QStringLiteral("there is a mate in %1 %2, shorter than the mate in %3 stated")
                     .arg(shortest)
                     .arg(where)
                     .arg(k);
        return false;
    }
    if (shortest > k) {
        *error = QStringLiteral("no mate in %1 %2 (the engine finds mate in %3)")
                     .arg(k)
                     .arg(where)
                     .arg(shortest);
        return false;
    }
    if (sourceMove) {
        if (key.mateIn != k) {
            *error = QStringLiteral("the source's move %1 is no mate in %2 %3; %4 is")
                         .arg(Board::uci(*sourceMove))
                         .arg(k)
                         .arg(where, all.bestMove);
            return false;
        }
        *chosen = *sourceMove;
    } else {
        const auto best = board.parseUci(all.bestMove);
        if (!best) {
            *error =
                QStringLiteral("the engine's move %1 is not legal %2").arg(all.bestMove, where);
            return false;
        }
        *chosen = *best;
    }
    if (exactTwo) return onlyOneSquareMatesInTwo(board, k, *chosen, where, error);
    QStringList others;
    for (const Move& m : legal)
        if (m.to != chosen->to) others << Board::uci(m);
    if (!others.isEmpty()) {
        // Any mate within k on another square refuses the line, so the
        // first one found settles it.
        const EngineScore rival =
            engine.search(fen, others, searchDepth(k), searchTime(k), fullDepthProofs() ? 0 : k);
        if (!rival.ok) {
            *error = QStringLiteral("the engine did not answer %1").arg(where);
            return false;
        }
        if (rival.mateIn > 0 && rival.mateIn <= k) {
            *error = QStringLiteral("a second square also mates in %1 %2: %3 besides %4")
                         .arg(rival.mateIn)
                         .arg(where, rival.bestMove, Board::uci(*chosen));
            return false;
        }
    }
    return true;
}

}  // namespace

// The line is filled in before the stated depth and the format are checked, so after a failure
// there it already holds the new values; earlier failures leave it untouched. On success the error
// text is set to empty.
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
    // Each move is parsed on the board left by the moves before it, since SAN has meaning only in
    // its position. After the loop, board is the final position that the mate checks below look
    // at.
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
    // The puzzle's own start, one move later than the source's when the opponent moves first. That
    // move is dropped from the list so that index 0 is the solver's.
    Board first = *start;
    if (source.opponentMovesFirst) {
        if (moves.empty()) {
            *error = QStringLiteral("no moves at all");
            return false;
        }
        first = first.after(moves.front());
        moves.erase(moves.begin());
    }
    // Also catches a source whose only move was the opponent's.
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
    // Decided after the opponent's move is played, so it tells who solves the puzzle, not who
    // moves in the source's FEN. The board and all moves must be mirrored together, or the moves
    // would no longer fit the position.
    line->mirrored = first.sideToMove() == chess::Side::Black;
    if (line->mirrored) {
        first = first.mirrored();
        for (Move& m : moves) m = mirroredMove(m);
    }
    line->start = first;
    line->moves = moves;
    // The count is odd here, so 5 moves (three white, two black) give (5 + 1) / 2 = 3, and a
    // single move gives 1.
    line->depth = int(moves.size() + 1) / 2;
    // A stated depth of 0 means the source claimed none, and nothing is compared.
    if (source.statedDepth && source.statedDepth != line->depth) {
        *error = QStringLiteral("the solution is a mate in %1, but the puzzle says mate in %2")
                     .arg(line->depth)
                     .arg(source.statedDepth);
        return false;
    }
    *error = formatLimit(*line);
    return error->isEmpty();
}

// Looks at the moves in order and reports the first obstacle; the length is checked only once
// every move can be written. White's castling passes, as it has an entry form of its own.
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

// White's castling takes two entries, the king's and the rook's. A mate in 2 with one such
// castling has three moves and needs four entries. This must agree with what cmateRecord writes.
int entryCount(const PuzzleLine& line)
{
    int entries = 0;
    for (size_t i = 0; i < line.moves.size(); ++i)
        entries += (i % 2 == 0 && line.moves[i].castling) ? 2 : 1;
    return entries;
}

bool verifyLine(Stockfish& engine, PuzzleLine* line, QString* error)
{
    Board board = line->start;
    std::vector<Move> rebuilt;
    bool onSourceLine = true;
    for (int k = line->depth; k >= 1; --k) {
        const size_t at = rebuilt.size();
        const Move* sourceMove =
            onSourceLine && at < line->moves.size() ? &line->moves[at] : nullptr;
        Move white;
        if (!chooseWhiteMove(engine, board, k, sourceMove, int(at), &white, error)) return false;
        rebuilt.push_back(white);
        board = board.after(white);
        if (k == 1) break;

        // Score every reply; keep a longest defence, the source's on a tie.
        const Move* sourceReply =
            onSourceLine && at + 1 < line->moves.size() ? &line->moves[at + 1] : nullptr;
        int longest = 0;
        std::vector<std::pair<Move, int>> scored;
        for (const Move& reply : board.legalMoves()) {
            const int mate = whiteMate(engine, board.after(reply), k - 1);
            if (mate == 0 || mate > k - 1) {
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
    line->moves = rebuilt;
    *error = formatLimit(*line);
    return error->isEmpty();
}

QByteArray cmateRecord(const PuzzleLine& line)
{
    QByteArray moves;
    // Writes each square as rank then file, both counted from 1, and closes with a space: e2 to e4
    // becomes "2545 ". Each entry thus takes five characters.
    auto entry = [&](int from, int to) {
        for (int sq : {from, to}) {
            moves += char('1' + chess::rankOf(sq));
            moves += char('1' + chess::fileOf(sq));
        }
        moves += ' ';
    };
    for (size_t i = 0; i < line.moves.size(); ++i) {
        const Move& m = line.moves[i];
        entry(m.from, m.to);
        // The trainer plays a castling as the king's entry, then the rook's.
        if (m.castling) {
            // The rook's squares are counted from the king's, which stands on the e-file. King
            // side, e1 to g1 gives "1517 " and then the rook's "1816 " (h1 to f1); queen side, the
            // rook goes from a1 to d1.
            const bool kingSide = m.to > m.from;
            entry(kingSide ? m.from + 3 : m.from - 4, kingSide ? m.from + 1 : m.from - 1);
        }
    }
    // Pads to the fixed width and would cut anything longer. The 51 entries formatLimit allows
    // take 255 characters, so a line that passed it is not cut.
    moves = moves.leftJustified(395, ' ', true);

    QByteArray board;
    for (int sq = 0; sq < 64; ++sq) {
        const char p = line.start.at(sq);
        // Stays for an empty square, which matches no case below.
        char letter = '*';
        // Case is the reverse of FEN: white's pieces are written small and black's large. The
        // knight takes the letter k, so the king is written as c.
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
    return moves + board;
}

}  // namespace quorvane::import
