// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "chess/chessrules.h"

#include <QStringList>
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>

namespace quorvane::chess {

using namespace movegen;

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

// The order of a piece's moves in legalMoves(): knights and kings step in
// these orders; rooks go along the first four lines, bishops along the last
// four, queens along all eight, nearest square first.
constexpr int kKnightSteps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                    {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int kKingSteps[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                  {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int kLines[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

int indexOf(const int (*steps)[2], int df, int dr)
{
    for (int i = 0; i < 8; ++i)
        if (steps[i][0] == df && steps[i][1] == dr) return i;
    return 8;
}

int sign(int n)
{
    return (n > 0) - (n < 0);
}

// Where a legal move of a piece of that kind stands in legalMoves(): by the
// square it leaves; a pawn's step, double step, capture towards the a-file,
// then towards the h-file, each promotion to a queen, rook, bishop, knight;
// the others as kKnightSteps, kKingSteps and kLines say. Castling comes after
// every other move, the king's side first.
int listOrder(const Move& m, int kind)
{
    if (m.castling) return (64 << 8) + (m.to < m.from ? 1 : 0);
    const int df = fileOf(m.to) - fileOf(m.from);
    const int dr = rankOf(m.to) - rankOf(m.from);
    int within = 0;
    switch (kind) {
        case Pawn: {
            const int step = df == 0 ? (std::abs(dr) == 1 ? 0 : 1) : (df < 0 ? 2 : 3);
            const int promotion = m.promotion == 'r'   ? 1
                                  : m.promotion == 'b' ? 2
                                  : m.promotion == 'n' ? 3
                                                       : 0;
            within = step * 4 + promotion;
            break;
        }
        case Knight:
            within = indexOf(kKnightSteps, df, dr);
            break;
        case King:
            within = indexOf(kKingSteps, df, dr);
            break;
        default:
            within = indexOf(kLines, sign(df), sign(dr)) * 8 + std::max(std::abs(df), std::abs(dr));
    }
    return (m.from << 8) + within;
}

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
    std::array<char, 64> squares;
    squares.fill('.');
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
                if (file < 8) squares[squareOf(file, rank)] = c;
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

    Side side = Side::White;
    if (fields[1] == u"w") {
        side = Side::White;
    } else if (fields[1] == u"b") {
        side = Side::Black;
    } else {
        setError(error, QStringLiteral("Invalid FEN: the side to move must be 'w' or 'b'."));
        return std::nullopt;
    }

    std::uint8_t castling = 0;
    if (fields[2] != u"-") {
        for (QChar c : fields[2]) {
            switch (c.unicode()) {
                case 'K':
                    castling |= WhiteKingSide;
                    break;
                case 'Q':
                    castling |= WhiteQueenSide;
                    break;
                case 'k':
                    castling |= BlackKingSide;
                    break;
                case 'q':
                    castling |= BlackQueenSide;
                    break;
                default:
                    setError(
                        error,
                        QStringLiteral("Invalid FEN: bad castling field '%1'.").arg(fields[2]));
                    return std::nullopt;
            }
        }
    }

    for (Side colour : {Side::White, Side::Black}) {
        int kings = 0, pawns = 0, pieces = 0;
        for (int sq = 0; sq < 64; ++sq) {
            const char p = squares[sq];
            if (!belongsTo(p, colour)) continue;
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
            colour == Side::White ? QStringLiteral("white") : QStringLiteral("black");
        if (kings != 1) {
            setError(error, QStringLiteral("Invalid FEN: %1 has %2 kings.").arg(name).arg(kings));
            return std::nullopt;
        }
        if (pawns > 8 || pieces > 16) {
            setError(error, QStringLiteral("Invalid FEN: %1 has too many pieces.").arg(name));
            return std::nullopt;
        }
    }
    Board board = withPieces(squares);
    if (side == Side::Black) {
        board.bits_.side = kBlack;
        board.bits_.key ^= kTables.blackToMove;
    }
    // Rights the board cannot back are dropped, as engines would misread them.
    board.bits_.setCastling(castling & board.rightsTheBoardAllows());

    if (fields[3] != u"-") {
        const QString ep = fields[3];
        const int file = ep.size() == 2 ? ep[0].unicode() - 'a' : -1;
        const int rank = ep.size() == 2 ? ep[1].unicode() - '1' : -1;
        const int wantedRank = side == Side::White ? 5 : 2;
        if (file < 0 || file > 7 || rank != wantedRank) {
            setError(error, QStringLiteral("Invalid FEN: bad en passant square '%1'.").arg(ep));
            return std::nullopt;
        }
        const int dir = side == Side::White ? -1 : 1;  // towards the pawn that moved
        const int target = squareOf(file, rank);
        const char mover = pieceOf('p', other(side));
        if (squares[target] != '.' || squares[step(target, 0, dir)] != mover ||
            squares[step(target, 0, -dir)] != '.') {
            setError(error,
                     QStringLiteral("Invalid FEN: no pawn can have just passed %1.").arg(ep));
            return std::nullopt;
        }
        board.enPassant_ = target;
        const int us = board.bits_.side;
        if (kTables.pawn[us ^ 1][target] & board.bits_.pieces[us][Pawn])
            board.bits_.setEnPassant(target);
    }
    if (fields.size() > 4) board.halfmoves_ = fields[4].toInt();
    if (fields.size() > 5) board.fullmoves_ = qMax(1, fields[5].toInt());

    const Bitboards& bits = board.bits_;
    if (bits.moverInCheck()) {
        setError(error, QStringLiteral("Invalid FEN: the side not to move is in check."));
        return std::nullopt;
    }
    // More than two pieces giving check cannot come from a legal game.
    const int checkers = std::popcount(bits.attackers(bits.king[bits.side], bits.side ^ 1));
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
            const char p = at(squareOf(file, rank));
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
    text += sideToMove() == Side::White ? QStringLiteral(" w ") : QStringLiteral(" b ");
    QString rights;
    const std::uint8_t castling = castlingRights();
    if (castling & WhiteKingSide) rights += u'K';
    if (castling & WhiteQueenSide) rights += u'Q';
    if (castling & BlackKingSide) rights += u'k';
    if (castling & BlackQueenSide) rights += u'q';
    text += rights.isEmpty() ? QStringLiteral("-") : rights;
    text += u' ';
    text += enPassant_ < 0 ? QStringLiteral("-") : squareName(enPassant_);
    text += QStringLiteral(" %1 %2").arg(halfmoves_).arg(fullmoves_);
    return text;
}

Board Board::withPieces(const std::array<char, 64>& squares)
{
    Board board;
    for (int sq = 0; sq < 64; ++sq) {
        const char c = squares[sq];
        if (c == '.') continue;
        const int colour = isBlackPiece(c) ? kBlack : kWhite;
        const char* kinds = "pnbrqk";
        const int kind = int(std::strchr(kinds, lower(c)) - kinds);
        board.bits_.put(sq, colour, kind);
        if (kind == King) board.bits_.king[colour] = std::uint8_t(sq);
    }
    return board;
}

std::uint8_t Board::rightsTheBoardAllows() const
{
    std::uint8_t rights = 0;
    if (at(4) == 'K') {
        if (at(7) == 'R') rights |= WhiteKingSide;
        if (at(0) == 'R') rights |= WhiteQueenSide;
    }
    if (at(60) == 'k') {
        if (at(63) == 'r') rights |= BlackKingSide;
        if (at(56) == 'r') rights |= BlackQueenSide;
    }
    return rights;
}

Board Board::withCastlingRights(std::uint8_t rights) const
{
    Board board = *this;
    board.bits_.setCastling(rights & rightsTheBoardAllows());
    return board;
}

PackedMove Board::packed(const Move& move) const
{
    PackedMove m;
    m.from = std::uint8_t(move.from);
    m.to = std::uint8_t(move.to);
    if (move.promotion) {
        const char* kinds = "pnbrqk";
        m.promotion = std::uint8_t(std::strchr(kinds, move.promotion) - kinds);
    }
    if (move.castling) m.flags |= Castles;
    if (move.enPassant) m.flags |= EnPassant;
    if (bits_.board[move.from] % 6 == Pawn && std::abs(move.to - move.from) == 16)
        m.flags |= DoubleStep;
    return m;
}

Move Board::unpacked(const PackedMove& m)
{
    return Move{m.from, m.to, m.promotion == NoKind ? char(0) : "pnbrqk"[m.promotion],
                (m.flags & Castles) != 0, (m.flags & EnPassant) != 0};
}

void Board::legalPacked(PackedMoves& moves) const
{
    PackedMoves pseudo;
    generate(bits_, pseudo);
    moves.size = 0;
    for (int i = 0; i < pseudo.size; ++i) {
        Bitboards next = bits_;
        next.play(pseudo.moves[i]);
        if (!next.moverInCheck()) moves.moves[moves.size++] = pseudo.moves[i];
    }
}

std::optional<Move> Board::legalMove(int from, int to, char promotion) const
{
    PackedMoves pseudo;
    generate(bits_, pseudo);
    for (int i = 0; i < pseudo.size; ++i) {
        const PackedMove& m = pseudo.moves[i];
        if (m.from != from || m.to != to) continue;
        const Move move = unpacked(m);
        if (move.promotion != promotion) continue;
        Bitboards next = bits_;
        next.play(m);
        if (!next.moverInCheck()) return move;
    }
    return std::nullopt;
}

Board Board::after(const Move& move) const
{
    assert(bits_.board[move.from] != kEmpty);
    Board next = *this;
    const int kind = bits_.board[move.from] % 6;
    const bool capture = bits_.board[move.to] != kEmpty || move.enPassant;
    next.bits_.play(packed(move));
    next.enPassant_ = next.bits_.enPassant;
    next.halfmoves_ = (capture || kind == Pawn) ? 0 : halfmoves_ + 1;
    if (bits_.side == kBlack) ++next.fullmoves_;
    return next;
}

std::vector<Move> Board::legalMoves() const
{
    PackedMoves packedMoves;
    legalPacked(packedMoves);
    std::vector<std::pair<int, Move>> ordered;
    ordered.reserve(std::size_t(packedMoves.size));
    for (int i = 0; i < packedMoves.size; ++i) {
        const Move m = unpacked(packedMoves.moves[i]);
        ordered.emplace_back(listOrder(m, bits_.board[m.from] % 6), m);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Move> moves;
    moves.reserve(ordered.size());
    for (const auto& entry : ordered) moves.push_back(entry.second);
    return moves;
}

Board Board::mirrored() const
{
    std::array<char, 64> squares;
    for (int sq = 0; sq < 64; ++sq) {
        const char p = at(squareOf(fileOf(sq), 7 - rankOf(sq)));
        squares[sq] = isWhitePiece(p) ? char(lower(p)) : isBlackPiece(p) ? char(upper(p)) : p;
    }
    auto mirror = [](int square) { return squareOf(fileOf(square), 7 - rankOf(square)); };
    Board board = withPieces(squares);
    if (bits_.side == kWhite) {
        board.bits_.side = kBlack;
        board.bits_.key ^= kTables.blackToMove;
    }
    const std::uint8_t castling = bits_.castling;
    board.bits_.setCastling(std::uint8_t(((castling & 3) << 2) | ((castling >> 2) & 3)));
    if (bits_.enPassant >= 0) board.bits_.setEnPassant(mirror(bits_.enPassant));
    board.enPassant_ = enPassant_ < 0 ? -1 : mirror(enPassant_);
    board.halfmoves_ = halfmoves_;
    board.fullmoves_ = fullmoves_;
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
            if (const auto move = legalMove(from, to, promotion)) return move;
    }
    setError(error, QStringLiteral("illegal move %1").arg(text));
    return std::nullopt;
}

std::optional<Move> Board::parseSan(const QString& text, QString* error) const
{
    QString t = text.trimmed();
    while (!t.isEmpty() && QStringLiteral("+#!?").contains(t.back())) t.chop(1);
    const QString original = text.trimmed();
    // Which moves match does not depend on their order: the generator's will do.
    PackedMoves packedMoves;
    legalPacked(packedMoves);
    std::vector<Move> legal;
    legal.reserve(std::size_t(packedMoves.size));
    for (int i = 0; i < packedMoves.size; ++i) legal.push_back(unpacked(packedMoves.moves[i]));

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
        if (lower(at(m.from)) != kind || m.to != squareOf(toFile, toRank)) continue;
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
