// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The mate solver against a plain exhaustive search written here: every
// legal move, every reply, no ordering and no table, so slow and obviously
// right. Positions with known answers first, then real puzzles. Both walk
// the same move generator; tst_import holds it to known move counts.

#include <QtTest>
#include <algorithm>

#include "chess/matesolver.h"
#include "import/bytesource.h"
#include "import/puzzleline.h"
#include "import/puzzlesource.h"

using quorvane::chess::Board;
using quorvane::chess::MateSolver;
using quorvane::chess::Move;

namespace {

const QString kFixtures = QStringLiteral(QUORVANE_SOURCE_DIR "/tests/fixtures/import/");

bool referenceMates(const Board& board, int n);

// Whether `move` mates at once, or every reply leaves a mate within n - 1.
bool referenceMoveMates(const Board& board, const Move& move, int n)
{
    const Board next = board.after(move);
    const std::vector<Move> replies = next.legalMoves();
    if (replies.empty()) return next.inCheck();
    if (n == 1) return false;
    for (const Move& reply : replies)
        if (!referenceMates(next.after(reply), n - 1)) return false;
    return true;
}

bool referenceMates(const Board& board, int n)
{
    for (const Move& m : board.legalMoves())
        if (referenceMoveMates(board, m, n)) return true;
    return false;
}

int referenceShortest(const Board& board, int limit)
{
    for (int n = 1; n <= limit; ++n)
        if (referenceMates(board, n)) return n;
    return 0;
}

QString uciList(const std::vector<Move>& moves)
{
    QStringList names;
    for (const Move& m : moves) names << Board::uci(m);
    return names.join(u' ');
}

QString referenceKeys(const Board& board, int n)
{
    std::vector<Move> keys;
    for (const Move& m : board.legalMoves())
        if (referenceMoveMates(board, m, n)) keys.push_back(m);
    return uciList(keys);
}

Board boardOf(const QString& fen)
{
    QString why;
    const auto board = Board::fromFen(fen, &why);
    if (!board) qFatal("bad FEN in the test: %s", qPrintable(why));
    return *board;
}

// The puzzles of a fixture as lines from white's side, those the record
// format cannot hold (a knight's promotion) included.
std::vector<quorvane::import::PuzzleLine> linesOf(const QString& file)
{
    QString why;
    auto source = quorvane::import::ByteSource::open(file, &why);
    if (!source) qFatal("cannot read %s: %s", qPrintable(file), qPrintable(why));
    quorvane::import::PuzzleStream stream(*source);
    std::vector<quorvane::import::PuzzleLine> lines;
    quorvane::import::SourcePuzzle puzzle;
    while (stream.next(&puzzle)) {
        quorvane::import::PuzzleLine line;
        if (!quorvane::import::prepareLine(puzzle, &line, &why) && line.depth == 0)
            qFatal("%s: %s: %s", qPrintable(file), qPrintable(puzzle.label), qPrintable(why));
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

class TestMateSolver : public QObject {
    Q_OBJECT

private slots:
    // Each position asked of a fresh solver, of one that has answered every
    // row before (its table full of other positions) and of one whose table
    // is tiny, so that what was searched before cannot change an answer.
    void answersAsTheReferenceDoes_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<int>("n");
        // Answers written by hand where a reader can check them at a glance;
        // -1 and "-" leave them to the reference.
        QTest::addColumn<int>("shortest");  // within n; 0 for none
        QTest::addColumn<QString>("keys");  // the moves that mate within n

        QTest::newRow("one key") << "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1" << 1 << 1 << "a1a8";
        QTest::newRow("two keys") << "6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1" << 1 << 1 << "a1a8 b1b8";
        QTest::newRow("black escapes: the knight covers the back rank")
            << "2n3k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1" << 1 << 0 << "";
        QTest::newRow("stalemate is no mate: Qc7 stalemates, Qc8 mates")
            << "k7/8/1K6/8/8/8/2Q5/8 w - - 0 1" << 1 << 1 << "c2c8";
        QTest::newRow("only a knight promotion mates")
            << "6nb/5Ppk/6pp/8/8/8/8/K7 w - - 0 1" << 1 << 1 << "f7f8n";
        QTest::newRow("en passant mates with a double check")
            << "3rqr2/4kp2/8/1BPpP3/6N1/8/8/4R2K w - d6 0 1" << 1 << 1 << "e5d6";
        QTest::newRow("castling mates, and the rook alone")
            << "4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1" << 1 << 1 << "h1f1 e1g1";
        QTest::newRow("no castling through an attacked square")
            << "4rkr1/4p1p1/8/8/8/8/7p/4K2R w K - 0 1" << 1 << 1 << "h1f1";
        QTest::newRow("no castling without the right")
            << "4rkr1/4p1p1/8/8/8/8/8/4K2R w - - 0 1" << 1 << 1 << "h1f1";
        // Asked for a mate in two, a position with a mate in one has many
        // keys: the mate itself and every move that keeps it.
        QTest::newRow("a shorter mate") << "6k1/5ppp/8/8/8/2n5/8/R5K1 w - - 0 1" << 2 << 1 << "-";
        QTest::newRow("king and rook, mate in 2")
            << "k7/8/2K5/8/8/8/8/7R w - - 0 1" << 2 << 2 << "-";
        QTest::newRow("king and rook within 3")
            << "1k6/8/2K5/8/8/8/8/7R w - - 0 1" << 3 << -1 << "-";
        QTest::newRow("king and rook within 3, further off")
            << "2k5/8/3K4/8/8/8/8/R7 w - - 0 1" << 3 << -1 << "-";
        QTest::newRow("the Buckle mate in 2") << "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/"
                                                 "R2bK2R w KQkq - 1 0"
                                              << 2 << 2 << "-";
        QTest::newRow("black to move mates")
            << "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1" << 1 << 1 << "a8a1";
    }
    void answersAsTheReferenceDoes()
    {
        QFETCH(QString, fen);
        QFETCH(int, n);
        QFETCH(int, shortest);
        QFETCH(QString, keys);
        const Board board = boardOf(fen);
        const int truth = referenceShortest(board, n);
        const QString truthKeys = referenceKeys(board, n);
        if (shortest >= 0) QCOMPARE(truth, shortest);
        if (keys != u"-") QCOMPARE(truthKeys, keys);

        static MateSolver shared;
        MateSolver fresh;
        MateSolver tiny(4);
        for (MateSolver* solver : {&fresh, &shared, &tiny}) {
            QCOMPARE(solver->shortestMate(board, n), truth);
            QCOMPARE(uciList(solver->keys(board, n)), truthKeys);
            QCOMPARE(solver->matesWithin(board, n), truth > 0);
        }
    }

    // A move that fails is named with the first reply, in our rules' order,
    // after which no mate within the moves left remains; a move that
    // stalemates has no such reply.
    void namesTheReplyThatEscapes()
    {
        MateSolver solver;
        const Board buckle = boardOf(
            QStringLiteral("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 0"));
        const Move a3 = *buckle.parseUci(QStringLiteral("a2a3"));
        bool noReply = true;
        const auto escape = solver.refutation(buckle, a3, 2, &noReply);
        QVERIFY(escape);
        QVERIFY(!noReply);
        const Board after = buckle.after(a3);
        QVERIFY(!referenceMates(after.after(*escape), 1));
        for (const Move& reply : after.legalMoves()) {
            if (reply == *escape) break;
            QVERIFY2(referenceMates(after.after(reply), 1), qPrintable(Board::uci(reply)));
        }

        const Move key = *buckle.parseUci(QStringLiteral("d5f6"));
        QVERIFY(!solver.refutation(buckle, key, 2, &noReply));
        QVERIFY(!noReply);

        const Board queen = boardOf(QStringLiteral("k7/8/1K6/8/8/8/2Q5/8 w - - 0 1"));
        QVERIFY(!solver.refutation(queen, *queen.parseUci(QStringLiteral("c2c7")), 2, &noReply));
        QVERIFY(noReply);
    }

    // Real puzzles (mates.pgn, from PyChess's puzzle files): every move of
    // each mate in 2 judged as the reference judges it; for the mates in 3
    // (too slow to judge every move with the reference), no mate in 2 and
    // the source's key a mate in 3. The mates in 3 are ones an engine once
    // refused, seeing no mate within its search depth.
    void judgesRealPuzzlesAsTheReferenceDoes()
    {
        MateSolver solver;
        for (const auto& line : linesOf(kFixtures + "mates.pgn")) {
            const QString fen = line.start.fen();
            if (line.depth == 2) {
                QCOMPARE(uciList(solver.keys(line.start, 2)), referenceKeys(line.start, 2));
                QCOMPARE(solver.shortestMate(line.start, 2), referenceShortest(line.start, 2));
                continue;
            }
            QCOMPARE(line.depth, 3);
            QVERIFY2(!referenceMates(line.start, 2), qPrintable(fen));
            QVERIFY2(referenceMoveMates(line.start, line.moves.front(), 3), qPrintable(fen));
            QCOMPARE(solver.shortestMate(line.start, 3), 3);
            QVERIFY2(solver.moveMatesWithin(line.start, line.moves.front(), 3), qPrintable(fen));
        }
    }
};

QTEST_GUILESS_MAIN(TestMateSolver)
#include "tst_matesolver.moc"
