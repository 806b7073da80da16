// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "chess/chessrules.h"

#include <QStringList>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace quorvane::chess {

namespace {

bool isWhitePiece(char p)
{
    return p >= 'A' && p <= 'Z';
}
bool isBlackPiece(char p)
{
    return p >= 'a' && p <= 'z';
}
bool belongsTo(char p, Side side)
{
    return side == Side::White ? isWhitePiece(p) : isBlackPiece(p);
}
// Piece letters are ASCII: plain arithmetic instead of the C library's
// locale-aware case functions, which showed up first when importing
// millions of puzzles.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
char pieceOf(char kind, Side side)
{
    return side == Side::White ? upper(kind) : lower(kind);
}
Side other(Side side)
{
    return side == Side::White ? Side::Black : Side::White;
}

constexpr int kKnightSteps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                    {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int kKingSteps[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                  {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int kRookRays[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int kBishopRays[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// The square reached from `square` by (df, dr), or -1 off the board.
int step(int square, int df, int dr)
{
    const int f = fileOf(square) + df;
    const int r = rankOf(square) + dr;
    return (f < 0 || f > 7 || r < 0 || r > 7) ? -1 : squareOf(f, r);
}

void setError(QString* error, const QString& text)
{
    if (error) *error = text;
}

}  // namespace

QString squareName(int square)
{
    return QString(QChar(u'a' + fileOf(square))) + QChar(u'1' + rankOf(square));
}

std::optional<Board> Board::fromFen(const QString& fen, QString* error)
{
    const QStringList fields = fen.simplified().split(u' ');
    if (fields.size() < 4 || fields.size() > 6) {
        setError(
            error,
            QStringLiteral("Invalid FEN: expected 4 to 6 fields, found %1.").arg(fields.size()));
        return std::nullopt;
    }
    Board board;
    board.squares_.fill('.');
    const QStringList ranks = fields[0].split(u'/');
    if (ranks.size() != 8) {
        setError(error,
                 QStringLiteral("Invalid FEN: expected 8 ranks, found %1.").arg(ranks.size()));
        return std::nullopt;
    }
    for (int i = 0; i < 8; ++i) {
        const int rank = 7 - i;
        int file = 0;
        for (QChar qc : ranks[i]) {
            const char c = qc.toLatin1();
            if (c >= '1' && c <= '8') {
                file += c - '0';
            } else if (c != 0 && std::strchr("KQRBNPkqrbnp", c)) {
                if (file < 8) board.squares_[squareOf(file, rank)] = c;
                ++file;
            } else {
                setError(error, QStringLiteral("Invalid FEN: unknown piece letter '%1'.").arg(qc));
                return std::nullopt;
            }
            if (file > 8) break;
        }
        if (file != 8) {
            setError(error,
                     QStringLiteral("Invalid FEN: rank %1 does not have 8 squares.").arg(rank + 1));
            return std::nullopt;
        }
    }

    if (fields[1] == u"w") {
        board.side_ = Side::White;
    } else if (fields[1] == u"b") {
        board.side_ = Side::Black;
    } else {
        setError(error, QStringLiteral("Invalid FEN: the side to move must be 'w' or 'b'."));
        return std::nullopt;
    }

    if (fields[2] != u"-") {
        for (QChar c : fields[2]) {
            switch (c.unicode()) {
                case 'K':
                    board.castling_ |= WhiteKingSide;
                    break;
                case 'Q':
                    board.castling_ |= WhiteQueenSide;
                    break;
                case 'k':
                    board.castling_ |= BlackKingSide;
                    break;
                case 'q':
                    board.castling_ |= BlackQueenSide;
                    break;
                default:
                    setError(
                        error,
                        QStringLiteral("Invalid FEN: bad castling field '%1'.").arg(fields[2]));
                    return std::nullopt;
            }
        }
    }

    for (Side side : {Side::White, Side::Black}) {
        int kings = 0, pawns = 0, pieces = 0;
        for (int sq = 0; sq < 64; ++sq) {
            const char p = board.squares_[sq];
            if (!belongsTo(p, side)) continue;
            ++pieces;
            if (lower(p) == 'k') ++kings;
            if (lower(p) == 'p') {
                ++pawns;
                if (rankOf(sq) == 0 || rankOf(sq) == 7) {
                    setError(
                        error,
                        QStringLiteral("Invalid FEN: a pawn stands on %1.").arg(squareName(sq)));
                    return std::nullopt;
                }
            }
        }
        const QString name =
            side == Side::White ? QStringLiteral("white") : QStringLiteral("black");
        if (kings != 1) {
            setError(error, QStringLiteral("Invalid FEN: %1 has %2 kings.").arg(name).arg(kings));
            return std::nullopt;
        }
        if (pawns > 8 || pieces > 16) {
            setError(error, QStringLiteral("Invalid FEN: %1 has too many pieces.").arg(name));
            return std::nullopt;
        }
    }
    // Rights the board cannot back are dropped, as engines would misread them.
    board.castling_ &= board.rightsTheBoardAllows();

    if (fields[3] != u"-") {
        const QString ep = fields[3];
        const int file = ep.size() == 2 ? ep[0].unicode() - 'a' : -1;
        const int rank = ep.size() == 2 ? ep[1].unicode() - '1' : -1;
        const int wantedRank = board.side_ == Side::White ? 5 : 2;
        if (file < 0 || file > 7 || rank != wantedRank) {
            setError(error, QStringLiteral("Invalid FEN: bad en passant square '%1'.").arg(ep));
            return std::nullopt;
        }
        const int dir = board.side_ == Side::White ? -1 : 1;  // towards the pawn that moved
        const int target = squareOf(file, rank);
        const char mover = pieceOf('p', other(board.side_));
        if (board.squares_[target] != '.' || board.squares_[step(target, 0, dir)] != mover ||
            board.squares_[step(target, 0, -dir)] != '.') {
            setError(error,
                     QStringLiteral("Invalid FEN: no pawn can have just passed %1.").arg(ep));
            return std::nullopt;
        }
        board.enPassant_ = target;
    }
    if (fields.size() > 4) board.halfmoves_ = fields[4].toInt();
    if (fields.size() > 5) board.fullmoves_ = qMax(1, fields[5].toInt());

    if (board.attacked(board.kingSquare(other(board.side_)), board.side_)) {
        setError(error, QStringLiteral("Invalid FEN: the side not to move is in check."));
        return std::nullopt;
    }
    // More than two pieces giving check cannot come from a legal game.
    int checkers = 0;
    const int king = board.kingSquare(board.side_);
    for (int sq = 0; sq < 64; ++sq) {
        if (board.squares_[sq] == '.' || belongsTo(board.squares_[sq], board.side_)) continue;
        Board alone = board;
        for (int s = 0; s < 64; ++s)
            if (s != sq && !belongsTo(board.squares_[s], board.side_) && board.squares_[s] != '.')
                alone.squares_[s] = 'X';  // blocks lines, attacks nothing
        if (alone.attacked(king, other(board.side_))) ++checkers;
    }
    if (checkers > 2) {
        setError(error,
                 QStringLiteral("Invalid FEN: the king is in check by %1 pieces.").arg(checkers));
        return std::nullopt;
    }
    return board;
}

QString Board::fen() const
{
    QString text;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char p = squares_[squareOf(file, rank)];
            if (p == '.') {
                ++empty;
                continue;
            }
            if (empty) text += QChar(u'0' + empty);
            empty = 0;
            text += QLatin1Char(p);
        }
        if (empty) text += QChar(u'0' + empty);
        if (rank) text += u'/';
    }
    text += side_ == Side::White ? QStringLiteral(" w ") : QStringLiteral(" b ");
    QString rights;
    if (castling_ & WhiteKingSide) rights += u'K';
    if (castling_ & WhiteQueenSide) rights += u'Q';
    if (castling_ & BlackKingSide) rights += u'k';
    if (castling_ & BlackQueenSide) rights += u'q';
    text += rights.isEmpty() ? QStringLiteral("-") : rights;
    text += u' ';
    text += enPassant_ < 0 ? QStringLiteral("-") : squareName(enPassant_);
    text += QStringLiteral(" %1 %2").arg(halfmoves_).arg(fullmoves_);
    return text;
}

std::uint8_t Board::rightsTheBoardAllows() const
{
    std::uint8_t rights = 0;
    if (squares_[4] == 'K') {
        if (squares_[7] == 'R') rights |= WhiteKingSide;
        if (squares_[0] == 'R') rights |= WhiteQueenSide;
    }
    if (squares_[60] == 'k') {
        if (squares_[63] == 'r') rights |= BlackKingSide;
        if (squares_[56] == 'r') rights |= BlackQueenSide;
    }
    return rights;
}

Board Board::withCastlingRights(std::uint8_t rights) const
{
    Board board = *this;
    board.castling_ = rights & rightsTheBoardAllows();
    return board;
}

int Board::kingSquare(Side side) const
{
    const char king = pieceOf('k', side);
    for (int sq = 0; sq < 64; ++sq)
        if (squares_[sq] == king) return sq;
    return -1;
}

bool Board::attacked(int square, Side by) const
{
    if (square < 0) return false;
    // Pawns of `by` attack diagonally forward, so look one rank behind.
    const int back = by == Side::White ? -1 : 1;
    for (int df : {-1, 1}) {
        const int s = step(square, df, back);
        if (s >= 0 && squares_[s] == pieceOf('p', by)) return true;
    }
    for (const auto& d : kKnightSteps) {
        const int s = step(square, d[0], d[1]);
        if (s >= 0 && squares_[s] == pieceOf('n', by)) return true;
    }
    for (const auto& d : kKingSteps) {
        const int s = step(square, d[0], d[1]);
        if (s >= 0 && squares_[s] == pieceOf('k', by)) return true;
    }
    const char queen = pieceOf('q', by);
    for (const auto& d : kRookRays) {
        for (int s = step(square, d[0], d[1]); s >= 0; s = step(s, d[0], d[1])) {
            if (squares_[s] == '.') continue;
            if (squares_[s] == pieceOf('r', by) || squares_[s] == queen) return true;
            break;
        }
    }
    for (const auto& d : kBishopRays) {
        for (int s = step(square, d[0], d[1]); s >= 0; s = step(s, d[0], d[1])) {
            if (squares_[s] == '.') continue;
            if (squares_[s] == pieceOf('b', by) || squares_[s] == queen) return true;
            break;
        }
    }
    return false;
}

bool Board::inCheck() const
{
    return attacked(kingSquare(side_), other(side_));
}

void Board::pseudoMoves(std::vector<Move>& moves) const
{
    const Side us = side_;
    auto add = [&](int from, int to) { moves.push_back(Move{from, to}); };
    auto targetOk = [&](int to) { return to >= 0 && !belongsTo(squares_[to], us); };

    for (int from = 0; from < 64; ++from) {
        const char p = squares_[from];
        if (!belongsTo(p, us)) continue;
        switch (lower(p)) {
            case 'p': {
                const int forward = us == Side::White ? 1 : -1;
                const int startRank = us == Side::White ? 1 : 6;
                const int lastRank = us == Side::White ? 7 : 0;
                auto addPawn = [&](int to, bool ep) {
                    if (rankOf(to) == lastRank) {
                        for (char kind : {'q', 'r', 'b', 'n'})
                            moves.push_back(Move{from, to, kind});
                    } else {
                        moves.push_back(Move{from, to, 0, false, ep});
                    }
                };
                const int one = step(from, 0, forward);
                if (one >= 0 && squares_[one] == '.') {
                    addPawn(one, false);
                    const int two = step(one, 0, forward);
                    if (rankOf(from) == startRank && squares_[two] == '.') add(from, two);
                }
                for (int df : {-1, 1}) {
                    const int to = step(from, df, forward);
                    if (to < 0) continue;
                    if (belongsTo(squares_[to], other(us)))
                        addPawn(to, false);
                    else if (to == enPassant_)
                        addPawn(to, true);
                }
                break;
            }
            case 'n':
                for (const auto& d : kKnightSteps) {
                    const int to = step(from, d[0], d[1]);
                    if (targetOk(to)) add(from, to);
                }
                break;
            case 'k':
                for (const auto& d : kKingSteps) {
                    const int to = step(from, d[0], d[1]);
                    if (targetOk(to)) add(from, to);
                }
                break;
            default: {
                const char kind = char(lower(p));
                auto slide = [&](const int(*rays)[2]) {
                    for (int i = 0; i < 4; ++i) {
                        for (int to = step(from, rays[i][0], rays[i][1]); to >= 0;
                             to = step(to, rays[i][0], rays[i][1])) {
                            if (belongsTo(squares_[to], us)) break;
                            add(from, to);
                            if (squares_[to] != '.') break;
                        }
                    }
                };
                if (kind == 'r' || kind == 'q') slide(kRookRays);
                if (kind == 'b' || kind == 'q') slide(kBishopRays);
            }
        }
    }

    // Castling: king and rook at home, the squares between empty, and the
    // king neither in check nor passing an attacked square.
    const int home = us == Side::White ? 4 : 60;
    const std::uint8_t kingSide = us == Side::White ? WhiteKingSide : BlackKingSide;
    const std::uint8_t queenSide = us == Side::White ? WhiteQueenSide : BlackQueenSide;
    if ((castling_ & (kingSide | queenSide)) && !attacked(home, other(us))) {
        if ((castling_ & kingSide) && squares_[home + 1] == '.' && squares_[home + 2] == '.' &&
            !attacked(home + 1, other(us)) && !attacked(home + 2, other(us)))
            moves.push_back(Move{home, home + 2, 0, true});
        if ((castling_ & queenSide) && squares_[home - 1] == '.' && squares_[home - 2] == '.' &&
            squares_[home - 3] == '.' && !attacked(home - 1, other(us)) &&
            !attacked(home - 2, other(us)))
            moves.push_back(Move{home, home - 2, 0, true});
    }
}

Board Board::after(const Move& move) const
{
    Board next = *this;
    const char piece = squares_[move.from];
    const bool capture = squares_[move.to] != '.' || move.enPassant;
    next.squares_[move.from] = '.';
    next.squares_[move.to] = move.promotion ? pieceOf(move.promotion, side_) : piece;
    if (move.enPassant) next.squares_[step(move.to, 0, side_ == Side::White ? -1 : 1)] = '.';
    if (move.castling) {
        const bool kingSide = move.to > move.from;
        const int rookFrom = kingSide ? move.from + 3 : move.from - 4;
        const int rookTo = kingSide ? move.from + 1 : move.from - 1;
        next.squares_[rookTo] = next.squares_[rookFrom];
        next.squares_[rookFrom] = '.';
    }
    next.enPassant_ = -1;
    if (lower(piece) == 'p' && std::abs(move.to - move.from) == 16) {
        // Recorded only when a pawn can take it, as FEN writers do today.
        const int passed = (move.from + move.to) / 2;
        for (int df : {-1, 1}) {
            const int s = step(move.to, df, 0);
            if (s >= 0 && next.squares_[s] == pieceOf('p', other(side_))) next.enPassant_ = passed;
        }
    }
    // A king or rook that leaves its home square, or a rook taken there,
    // loses the right for good, even if a piece comes back later.
    for (int sq : {move.from, move.to}) {
        if (sq == 4) next.castling_ &= ~(WhiteKingSide | WhiteQueenSide);
        if (sq == 7) next.castling_ &= ~WhiteKingSide;
        if (sq == 0) next.castling_ &= ~WhiteQueenSide;
        if (sq == 60) next.castling_ &= ~(BlackKingSide | BlackQueenSide);
        if (sq == 63) next.castling_ &= ~BlackKingSide;
        if (sq == 56) next.castling_ &= ~BlackQueenSide;
    }
    next.halfmoves_ = (capture || lower(piece) == 'p') ? 0 : halfmoves_ + 1;
    if (side_ == Side::Black) ++next.fullmoves_;
    next.side_ = other(side_);
    return next;
}

std::vector<Move> Board::legalMoves() const
{
    std::vector<Move> pseudo;
    pseudo.reserve(64);
    pseudoMoves(pseudo);
    std::vector<Move> legal;
    legal.reserve(pseudo.size());
    for (const Move& m : pseudo) {
        const Board next = after(m);
        if (!next.attacked(next.kingSquare(side_), next.side_)) legal.push_back(m);
    }
    return legal;
}

Board Board::mirrored() const
{
    Board board = *this;
    for (int sq = 0; sq < 64; ++sq) {
        const char p = squares_[squareOf(fileOf(sq), 7 - rankOf(sq))];
        board.squares_[sq] = isWhitePiece(p)   ? char(lower(p))
                             : isBlackPiece(p) ? char(upper(p))
                                               : p;
    }
    board.side_ = other(side_);
    board.castling_ = std::uint8_t(((castling_ & 3) << 2) | ((castling_ >> 2) & 3));
    board.enPassant_ = enPassant_ < 0 ? -1 : squareOf(fileOf(enPassant_), 7 - rankOf(enPassant_));
    return board;
}

QString Board::uci(const Move& move)
{
    QString text = squareName(move.from) + squareName(move.to);
    if (move.promotion) text += QLatin1Char(move.promotion);
    return text;
}

std::optional<Move> Board::parseUci(const QString& text, QString* error) const
{
    // Read the squares first and compare numbers: this runs for every move
    // of every puzzle of a large file.
    const QString t = text.trimmed().toLower();
    auto square = [&](int at) {
        const char16_t f = t[at].unicode(), r = t[at + 1].unicode();
        return f >= u'a' && f <= u'h' && r >= u'1' && r <= u'8' ? squareOf(f - u'a', r - u'1') : -1;
    };
    if (t.size() == 4 || t.size() == 5) {
        const int from = square(0), to = square(2);
        const char promotion = t.size() == 5 ? char(t[4].toLatin1()) : 0;
        if (from >= 0 && to >= 0)
            for (const Move& m : legalMoves())
                if (m.from == from && m.to == to && m.promotion == promotion) return m;
    }
    setError(error, QStringLiteral("illegal move %1").arg(text));
    return std::nullopt;
}

std::optional<Move> Board::parseSan(const QString& text, QString* error) const
{
    QString t = text.trimmed();
    while (!t.isEmpty() && QStringLiteral("+#!?").contains(t.back())) t.chop(1);
    const QString original = text.trimmed();
    const std::vector<Move> legal = legalMoves();

    if (t == u"O-O" || t == u"0-0" || t == u"O-O-O" || t == u"0-0-0") {
        const bool kingSide = t.size() == 3;
        for (const Move& m : legal)
            if (m.castling && (m.to > m.from) == kingSide) return m;
        setError(error, QStringLiteral("illegal move %1").arg(original));
        return std::nullopt;
    }

    char promotion = 0;
    const qsizetype eq = t.indexOf(u'=');
    if (eq >= 0) {
        if (eq + 1 >= t.size()) {
            setError(error, QStringLiteral("unreadable move %1").arg(original));
            return std::nullopt;
        }
        promotion = char(lower(t[eq + 1].toLatin1()));
        t.truncate(eq);
    } else if (t.size() >= 3 && QStringLiteral("QRBN").contains(t.back()) &&
               t[t.size() - 2].isDigit()) {
        promotion = char(lower(t.back().toLatin1()));
        t.chop(1);
    }

    char kind = 'p';
    if (!t.isEmpty() && QStringLiteral("KQRBN").contains(t[0])) {
        kind = char(lower(t[0].toLatin1()));
        t.remove(0, 1);
    }
    t.remove(u'x');
    t.remove(u'-');
    if (t.size() < 2 || t.size() > 4) {
        setError(error, QStringLiteral("unreadable move %1").arg(original));
        return std::nullopt;
    }
    const int toFile = t[t.size() - 2].unicode() - 'a';
    const int toRank = t[t.size() - 1].unicode() - '1';
    if (toFile < 0 || toFile > 7 || toRank < 0 || toRank > 7) {
        setError(error, QStringLiteral("unreadable move %1").arg(original));
        return std::nullopt;
    }
    int fromFile = -1, fromRank = -1;
    for (QChar c : t.left(t.size() - 2)) {
        if (c >= u'a' && c <= u'h')
            fromFile = c.unicode() - 'a';
        else if (c >= u'1' && c <= u'8')
            fromRank = c.unicode() - '1';
        else {
            setError(error, QStringLiteral("unreadable move %1").arg(original));
            return std::nullopt;
        }
    }

    std::vector<Move> matches;
    for (const Move& m : legal) {
        if (lower(squares_[m.from]) != kind || m.to != squareOf(toFile, toRank)) continue;
        if (fromFile >= 0 && fileOf(m.from) != fromFile) continue;
        if (fromRank >= 0 && rankOf(m.from) != fromRank) continue;
        if (m.promotion != promotion) continue;
        matches.push_back(m);
    }
    if (matches.size() == 1) return matches.front();
    setError(error, matches.empty() ? QStringLiteral("illegal move %1").arg(original)
                                    : QStringLiteral("ambiguous move %1").arg(original));
    return std::nullopt;
}

std::uint64_t Board::perft(int depth) const
{
    const std::vector<Move> moves = legalMoves();
    if (depth <= 1) return depth <= 0 ? 1 : moves.size();
    std::uint64_t nodes = 0;
    for (const Move& m : moves) nodes += after(m).perft(depth - 1);
    return nodes;
}

}  // namespace quorvane::chess
