// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Games for the scan of quorvane-mygames that nobody here chose: Stockfish
// plays itself at a low skill level, which misses mates as people do, and
// the games are written as PGN on standard output. The engine's skill picks
// its moves at random, so every run gives other games.
//
//   quorvane-selfplay GAMES [SKILL] [DEPTH]    (defaults 2 and 6)

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>
#include <cctype>

#include "chess/chessrules.h"
#include "bench/uciengine.h"

using quorvane::chess::Board;
using quorvane::chess::Move;
using quorvane::import::UciEngine;

namespace {

// The shortest SAN that our own rules read back as the move.
QString san(const Board& board, const Move& m)
{
    if (m.castling) return m.to > m.from ? QStringLiteral("O-O") : QStringLiteral("O-O-O");
    const char piece = char(std::toupper(board.at(m.from)));
    const QString to = quorvane::chess::squareName(m.to);
    const QString from = quorvane::chess::squareName(m.from);
    const bool capture = board.at(m.to) != '.' || m.enPassant;
    if (piece == 'P') {
        QString text = capture ? from.left(1) + u'x' + to : to;
        if (m.promotion) text += u'=' + QChar(std::toupper(m.promotion));
        return text;
    }
    for (const QString& which : {QString(), from.left(1), from.mid(1), from}) {
        const QString text = QChar(piece) + which + (capture ? QStringLiteral("x") : QString()) + to;
        if (board.parseSan(text) == m) return text;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int games = args.value(1).toInt();
    const QString skill = args.value(2, QStringLiteral("2"));
    const int depth = args.value(3, QStringLiteral("6")).toInt();
    QTextStream out(stdout), err(stderr);
    if (games < 1 || depth < 1) {
        err << "usage: quorvane-selfplay GAMES [SKILL] [DEPTH]\n";
        return 2;
    }
    UciEngine engine;
    QString why;
    if (!engine.start(QString::fromLatin1(quorvane::import::kDefaultEngine), &why)) {
        err << why << "\n";
        return 1;
    }
    engine.setOption(QStringLiteral("Skill Level"), skill);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
    for (int game = 1; game <= games; ++game) {
        engine.newGame();
        Board board = *Board::fromFen(
            QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
        QStringList moves;
        QString result = QStringLiteral("1/2-1/2");
        for (int ply = 0; ply < 300; ++ply) {
            if (board.legalMoves().empty()) {
                if (board.inCheck())
                    result = ply % 2 ? QStringLiteral("1-0") : QStringLiteral("0-1");
                break;
            }
            const auto answer = engine.search(board.fen(), depth);
            if (!answer) {
                err << engine.why() << "\n";
                return 1;
            }
            const auto move = board.parseUci(answer->bestMove);
            if (!move) break;
            moves << (ply % 2 ? QString() : QStringLiteral("%1. ").arg(ply / 2 + 1)) +
                         san(board, *move);
            board = board.after(*move);
        }
        out << "[Event \"Self-play at skill " << skill << "\"]\n"
            << "[Site \"quorvane-selfplay\"]\n"
            << "[Date \"" << today << "\"]\n"
            << "[Round \"" << game << "\"]\n"
            << "[White \"Stockfish skill " << skill << "\"]\n"
            << "[Black \"Stockfish skill " << skill << " B\"]\n"
            << "[Result \"" << result << "\"]\n\n"
            << moves.join(u' ') << ' ' << result << "\n\n";
        out.flush();
    }
    return 0;
}
