// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Hostile FEN and move texts through the importer's chess rules. The input is
// a FEN on its first line and one move text on each line after it. A FEN
// that reads must write itself back; every move text is tried as SAN and as
// UCI on the position reached so far, and a move either parser accepts must
// be legal there, written back to the same move in UCI, and played on.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "chess/chessrules.h"

using namespace quorvane::chess;

namespace {

constexpr int kMaxMoves = 40;

void require(bool condition, const char* what)
{
    if (condition) return;
    fprintf(stderr, "rule broken: %s\n", what);
    abort();
}

// What a position must satisfy, however it was reached.
void checkBoard(const Board& board)
{
    const auto again = Board::fromFen(board.fen());
    require(again.has_value(), "a position's own FEN reads");
    require(again->fen() == board.fen(), "a FEN read and written back is unchanged");
    require(board.mirrored().mirrored().fen() == board.fen(), "mirroring twice changes nothing");
    const std::vector<Move> legal = board.legalMoves();
    QStringList texts;
    for (const Move& m : legal) texts << Board::uci(m);
    texts.removeDuplicates();
    require(texts.size() == static_cast<qsizetype>(legal.size()),
            "no two legal moves share a UCI text");
    require(board.perft(1) == legal.size(), "perft 1 counts the legal moves");
    require(!board.isCheckmate() || board.inCheck(), "mate is a check");
}

bool isLegal(const Board& board, const Move& move)
{
    const std::vector<Move> legal = board.legalMoves();
    return std::find(legal.begin(), legal.end(), move) != legal.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = text.split(u'\n');

    QString why;
    auto board = Board::fromFen(lines.value(0), &why);
    if (!board) {
        require(!why.isEmpty(), "a refused FEN says why");
        return 0;
    }
    checkBoard(*board);

    for (int i = 1; i < lines.size() && i <= kMaxMoves; ++i) {
        QString sanWhy, uciWhy;
        const auto san = board->parseSan(lines[i], &sanWhy);
        const auto uci = board->parseUci(lines[i], &uciWhy);
        require(san || !sanWhy.isEmpty(), "a refused SAN move says why");
        require(uci || !uciWhy.isEmpty(), "a refused UCI move says why");
        if (san) require(isLegal(*board, *san), "a SAN move read is legal");
        if (uci) require(isLegal(*board, *uci), "a UCI move read is legal");
        const auto played = san ? san : uci;
        if (!played) continue;
        const auto back = board->parseUci(Board::uci(*played));
        require(back && *back == *played, "a move reads back from its UCI");
        const Board after = board->after(*played);
        require(after.sideToMove() != board->sideToMove(), "a move passes the turn");
        checkBoard(after);
        *board = after;
    }
    return 0;
}
