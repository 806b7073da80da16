// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The rules the importer reads puzzles with, and quorvane-import run as a
// user runs it on small PGN and CSV files: what it takes, the records it
// writes, and the reason it gives for each puzzle it refuses.

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "chess/chessrules.h"
#include "support/process.h"

using quorvane::chess::Board;

namespace {

const QString kFixtures = QStringLiteral(QUORVANE_SOURCE_DIR "/tests/fixtures/import/");
const QString kImporter = QStringLiteral(QUORVANE_BINARY_DIR "/tools/import/quorvane-import");

struct ImportRun {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray records;  // the file written, empty when none was
};

ImportRun runImporter(const QStringList& arguments)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("cmate.dat"));
    const quorvane::test::ProcessRun ran = quorvane::test::runProcess(
        kImporter, QStringList{QStringLiteral("-o"), output} + arguments);
    ImportRun run;
    if (!ran.finished) return run;
    run.exitCode = ran.exitCode;
    run.out = ran.out;
    run.err = ran.err;
    QFile file(output);
    if (file.open(QIODevice::ReadOnly)) run.records = file.readAll();
    return run;
}

// A record as the builder reads it: moves text padded to 395, board text.
QByteArray record(const QByteArray& moves, const QByteArray& board)
{
    return moves.leftJustified(395, ' ') + board;
}

const QByteArray kBackRankBoard = "r*****c*" + QByteArray(40, '*') + "*****PPP******C*";
const QByteArray kBackRank = record("1181 ", kBackRankBoard);
const QByteArray kKingInCorner =
    record("1181 ", "r*****c*" + QByteArray(40, '*') + "*****PPP*******C");
const QByteArray kQueenSideCastling =
    record("1513 1114 ", "r***c***" + QByteArray(40, '*') + "**P*P*****RCR***");
const QByteArray kKingSideCastling =
    record("1517 1816 ", "****c**r" + QByteArray(40, '*') + "****P*P*****RCR*");

}  // namespace

class TestImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(kImporter).isExecutable())
            QFAIL(qPrintable(QStringLiteral("build quorvane-import first: %1").arg(kImporter)));
    }

    void perft_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<int>("depth");
        QTest::addColumn<quint64>("nodes");
        const QString start =
            QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
        QTest::newRow("start, 1") << start << 1 << quint64(20);
        QTest::newRow("start, 2") << start << 2 << quint64(400);
        QTest::newRow("start, 3") << start << 3 << quint64(8902);
        QTest::newRow("start, 4") << start << 4 << quint64(197281);
        const QString kiwipete =
            QStringLiteral("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
        QTest::newRow("kiwipete castling, pins, 1") << kiwipete << 1 << quint64(48);
        QTest::newRow("kiwipete castling, pins, 2") << kiwipete << 2 << quint64(2039);
        QTest::newRow("kiwipete castling, pins, 3") << kiwipete << 3 << quint64(97862);
        QTest::newRow("en passant, discovered checks")
            << "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1" << 4 << quint64(43238);
        QTest::newRow("promotions, black castling")
            << "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1" << 3
            << quint64(9467);
        QTest::newRow("mirrored of the above")
            << "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1" << 3
            << quint64(9467);
        QTest::newRow("a pawn about to promote, a king in the way")
            << "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8" << 3 << quint64(62379);
        QTest::newRow("both sides castled, pieces out")
            << "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10" << 3
            << quint64(89890);
    }
    void perft()
    {
        QFETCH(QString, fen);
        QFETCH(int, depth);
        QFETCH(quint64, nodes);
        QString error;
        const auto board = Board::fromFen(fen, &error);
        QVERIFY2(board, qPrintable(error));
        QCOMPARE(board->perft(depth), nodes);
        QCOMPARE(board->mirrored().perft(depth), nodes);
    }

    // Lines are rebuilt by taking the first move that works in this order,
    // so the records written depend on it.
    void listsMovesInOrder_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<QString>("moves");
        QTest::newRow("by square; promotions, captures, castling last")
            << "1n2k3/P1P5/8/8/8/8/8/4K2R w K - 0 1"
            << "e1f1 e1f2 e1e2 e1d2 e1d1 h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 "
               "a7a8q a7a8r a7a8b a7a8n a7b8q a7b8r a7b8b a7b8n c7c8q c7c8r c7c8b c7c8n "
               "c7b8q c7b8r c7b8b c7b8n e1g1";
        QTest::newRow("knight's steps, a step before en passant")
            << "4k3/8/8/3pP3/8/8/8/N3K3 w - d6 0 1"
            << "a1b3 a1c2 e1f1 e1f2 e1e2 e1d2 e1d1 e5e6 e5d6";
        QTest::newRow("a queen's lines, nearest first")
            << "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1"
            << "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b2 a1c3 a1d4 a1e5 a1f6 a1g7 "
               "a1h8 e1f1 e1f2 e1e2 e1d2 e1d1";
    }
    void listsMovesInOrder()
    {
        QFETCH(QString, fen);
        QFETCH(QString, moves);
        const auto board = Board::fromFen(fen);
        QVERIFY(board);
        QStringList written;
        for (const auto& m : board->legalMoves()) written << Board::uci(m);
        QCOMPARE(written.join(u' '), moves);
    }

    void refusesImpossiblePositions_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<QString>("reason");
        QTest::newRow("seven ranks") << "8/8/8/8/8/8/K6k w - - 0 1"
                                     << "expected 8 ranks";
        QTest::newRow("nine squares") << "54/8/8/8/8/8/8/K6k w - - 0 1"
                                      << "does not have 8 squares";
        QTest::newRow("piece letter") << "8/8/8/8/8/8/8/K5xk w - - 0 1"
                                      << "unknown piece letter";
        QTest::newRow("no black king") << "8/8/8/8/8/8/8/K7 w - - 0 1"
                                       << "black has 0 kings";
        QTest::newRow("pawn on rank 8") << "P7/8/8/8/8/8/8/K6k w - - 0 1"
                                        << "a pawn stands on a8";
        // Stockfish crashes on this one, so it must never reach the engine.
        QTest::newRow("side not to move in check") << "8/8/8/8/8/8/8/KR5k w - - 0 1"
                                                   << "side not to move is in check";
        QTest::newRow("triple check") << "r6b/8/8/8/8/1n6/8/K6k w - - 0 1"
                                      << "in check by 3";
        QTest::newRow("side to move") << "8/8/8/8/8/8/8/K6k x - - 0 1"
                                      << "'w' or 'b'";
        QTest::newRow("en passant without a pawn") << "4k3/8/8/8/8/8/8/4K3 w - e6 0 1"
                                                   << "no pawn can have just passed";
    }
    void refusesImpossiblePositions()
    {
        QFETCH(QString, fen);
        QFETCH(QString, reason);
        QString error;
        QVERIFY(!Board::fromFen(fen, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void readsSan_data()
    {
        QTest::addColumn<QString>("fen");
        QTest::addColumn<QString>("san");
        QTest::addColumn<QString>("uci");  // empty: refused
        const QString knights = QStringLiteral("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1");
        QTest::newRow("ambiguous knight") << knights << "Nd2"
                                          << "";
        QTest::newRow("file decides") << knights << "Nbd2"
                                      << "b1d2";
        QTest::newRow("check sign ignored") << knights << "Nfd2+"
                                            << "f1d2";
        QTest::newRow("illegal") << knights << "Nd3"
                                 << "";
        QTest::newRow("pawn capture") << "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1"
                                      << "exd5"
                                      << "e4d5";
        QTest::newRow("en passant") << "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"
                                    << "exd6"
                                    << "e5d6";
        QTest::newRow("promotion") << "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1"
                                   << "b8=N"
                                   << "b7b8n";
        QTest::newRow("long castling") << "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"
                                       << "O-O-O"
                                       << "e1c1";
        QTest::newRow("castling through check") << "4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1"
                                                << "O-O"
                                                << "";
    }
    void readsSan()
    {
        QFETCH(QString, fen);
        QFETCH(QString, san);
        QFETCH(QString, uci);
        const auto move = Board::fromFen(fen)->parseSan(san);
        QCOMPARE(move ? Board::uci(*move) : QString(), uci);
    }

    // The records are what the builder reads: one exact record per kind of
    // line, and a black-to-move puzzle mirrored into the same record.
    void writesRecordsFromPgnAndCsv()
    {
        const ImportRun run = runImporter(
            {QStringLiteral("--no-proof"), kFixtures + "puzzles.pgn", kFixtures + "puzzles.csv"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("lines not proven"), qPrintable(run.err));
        const QList<QByteArray> expected = {
            kBackRank,
            kBackRank,  // the same puzzle with black to move, mirrored
            kQueenSideCastling, kKingSideCastling,
            kKingInCorner,  // CSV: after the opponent's g8h8
            kKingInCorner,  // CSV: white's g1h1 first, black mates: mirrored
        };
        // In the builder's order: the book's first puzzle last, as in any book.
        QCOMPARE(run.records, (expected.mid(1) + expected.mid(0, 1)).join());
    }

    // The builder numbers a block of ten records as tests 2, ..., 10, 1, so
    // the importer writes the first puzzle of each full block last.
    void writesBooksInTheBuildersOrder()
    {
        const ImportRun run = runImporter({QStringLiteral("--no-proof"), kFixtures + "puzzles.csv",
                                           kFixtures + "puzzles.pgn", kFixtures + "puzzles.pgn",
                                           kFixtures + "kings.pgn"});
        QCOMPARE(run.exitCode, 0);
        // Taken as tests 1 to 10: two from the CSV, four from the PGN, none
        // from the same PGN again, four from kings.pgn.
        auto kingOn = [](int file) {
            QByteArray firstRank = "r*******";
            firstRank[file] = 'c';
            return record("1181 ", firstRank + kBackRankBoard.mid(8));
        };
        const QList<QByteArray> expected = {
            kKingInCorner, kBackRank, kBackRank, kQueenSideCastling, kKingSideCastling,
            kingOn(3),     kingOn(4), kingOn(5), kingOn(7),          kKingInCorner,
        };
        QCOMPARE(run.records, expected.join());
        // Game 13 (1. Kg1 Ra1#) is game 2's position after white's move,
        // black to move: a copy, each time.
        QVERIFY2(run.err.contains("10 taken, 19 refused, 6 copies dropped"), qPrintable(run.err));
    }

    // One test of each position, side to move and solution: a row that
    // repeats one under another id, or with other move counters, is a copy;
    // the same board with the other side to move (stored as its mirror, the
    // same record) and a board with one pawn more are not. Proven or not.
    void keepsOneTestOfEachPosition_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("proven") << QStringList{};
        QTest::newRow("not proven") << QStringList{QStringLiteral("--no-proof")};
    }
    void keepsOneTestOfEachPosition()
    {
        QFETCH(QStringList, options);
        const ImportRun run = runImporter(options + QStringList{kFixtures + "copies.csv"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("6 rows read, 3 taken, 0 refused, 3 copies dropped"),
                 qPrintable(run.err));
        QByteArray pawnOnB2 = kKingInCorner;
        pawnOnB2[395 + 9] = 'p';
        // The book's first puzzle last: c0001, then c0004 (mirrored), c0005.
        QCOMPARE(run.records, (QList<QByteArray>{kKingInCorner, pawnOnB2, kKingInCorner}.join()));
        for (const char* copy : {"c0002", "c0003", "c0006"})
            QVERIFY2(run.out.contains(QStringLiteral("puzzle %1: dropped, the same position and "
                                                     "solution as a puzzle taken")
                                          .arg(QLatin1String(copy))),
                     qPrintable(run.out));
    }

    // --keys any keeps a mate that more than one square gives, and the
    // manifest says how many squares mate at each white move; unique, the
    // default, refuses it as before. (keys.pgn's first game is a copy of
    // engine.pgn's second.)
    void keysAnyOrUnique_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("keys");  // the manifest's, one per test
        QTest::addColumn<QString>("said");
        QTest::newRow("unique by default")
            << QStringList{} << QStringList{QStringLiteral("1")}
            << "game 2: refused: more than one square mates at white's move 1 (a8, b8)";
        QTest::newRow("unique") << QStringList{QStringLiteral("--keys"), QStringLiteral("unique")}
                                << QStringList{QStringLiteral("1")}
                                << "keys.pgn: game 2: refused: a second square also mates in 2 at "
                                   "white's move 1: d3h7 besides g1f1";
        QTest::newRow("any") << QStringList{QStringLiteral("--keys"), QStringLiteral("any")}
                             << QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                            QStringLiteral("2,1")}
                             << "3 taken, 1 refused, 1 copies dropped";
        QTest::newRow("not proven: not counted")
            << QStringList{QStringLiteral("--no-proof")}
            << QStringList{QString(), QString(), QString(), QString()}
            << "4 taken, 0 refused, 1 copies dropped";
    }
    void keysAnyOrUnique()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, keys);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString manifest = dir.filePath(QStringLiteral("manifest.tsv"));
        const ImportRun run =
            runImporter(options + QStringList{QStringLiteral("--manifest"), manifest,
                                              kFixtures + "engine.pgn", kFixtures + "keys.pgn"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QFile file(manifest);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList written;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) written << QString::fromUtf8(line).split(u'\t').value(16);
        QCOMPARE(written, keys);
        QCOMPARE(run.records.size(), 459 * keys.size());
    }

    void wrongKeys()
    {
        const ImportRun run =
            runImporter({QStringLiteral("--keys"), QStringLiteral("some"), kFixtures + "keys.pgn"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("--keys wants any or unique"), qPrintable(run.err));
    }

    void givesAReasonForEachRefusal_data()
    {
        QTest::addColumn<QString>("puzzle");
        QTest::addColumn<QString>("reason");
        QTest::newRow("illegal FEN") << "puzzles.pgn: game 5"
                                     << "illegal FEN";
        QTest::newRow("illegal move") << "puzzles.pgn: game 6"
                                      << "illegal move Rb8#";
        QTest::newRow("ambiguous move") << "puzzles.pgn: game 7"
                                        << "ambiguous move Rb1";
        QTest::newRow("no mate") << "puzzles.pgn: game 8"
                                 << "does not end in mate";
        QTest::newRow("underpromotion") << "puzzles.pgn: game 9"
                                        << "other than a queen";
        QTest::newRow("a game without FEN") << "puzzles.pgn: game 10"
                                            << "no FEN tag";
        QTest::newRow("stated depth") << "puzzles.pgn: game 11"
                                      << "says mate in 2";
        QTest::newRow("ends with a reply") << "puzzles.pgn: game 12"
                                           << "ends with a reply";
        QTest::newRow("CSV illegal move") << "puzzles.csv: puzzle q0003"
                                          << "illegal move a1b8";
        QTest::newRow("CSV illegal FEN") << "puzzles.csv: puzzle q0004"
                                         << "expected 8 ranks";
        QTest::newRow("CSV no mate") << "puzzles.csv: puzzle q0005"
                                     << "does not end in mate";
        QTest::newRow("not a puzzle file") << "notes.txt"
                                           << "neither PGN nor puzzle CSV";
    }
    void givesAReasonForEachRefusal()
    {
        QFETCH(QString, puzzle);
        QFETCH(QString, reason);
        static const ImportRun run =
            runImporter({QStringLiteral("--no-proof"), kFixtures + "puzzles.pgn",
                         kFixtures + "puzzles.csv", kFixtures + "notes.txt"});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.err.split(u'\n').filter(puzzle + u':');
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(reason), qPrintable(lines[0]));
        QVERIFY2(!run.out.contains(puzzle + u':'), qPrintable(run.out));
    }

    void failsWhenNothingIsTaken()
    {
        const ImportRun run = runImporter({QStringLiteral("--no-proof"), kFixtures + "notes.txt"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.records.isEmpty());
        QVERIFY2(run.err.contains("0 taken"), qPrintable(run.err));
    }

    void takesUnprovenLinesWithNoProof()
    {
        const ImportRun run = runImporter({QStringLiteral("--no-proof"), kFixtures + "engine.pgn"});
        QCOMPARE(run.exitCode, 0);
        // Unproven, the two-square and shorter-mate puzzles pass.
        QCOMPARE(run.records.size(), 3 * 459);
    }

    // Each line is proven the one shortest mate with a single working square
    // at each white move, by the mate solver: no engine is needed.
    void provesLines()
    {
        const ImportRun run = runImporter({kFixtures + "engine.pgn", kFixtures + "proofs.pgn"});
        QCOMPARE(run.exitCode, 0);
        // The back-rank mate and the sound mate in 2 of proofs.pgn.
        QCOMPARE(run.records.size(), 2 * 459);
        QVERIFY(run.records.left(459) == kBackRank || run.records.mid(459) == kBackRank);
        for (const char* refusal :
             {"engine.pgn: game 2: refused: more than one square mates at white's move 1 (a8, b8)",
              "engine.pgn: game 3: refused: there is a mate in 1 at white's move 1, shorter than "
              "the mate in 2 stated",
              "proofs.pgn: game 2: refused: after white's move 1 a2a3, black's reply "})
            QVERIFY2(run.err.contains(QLatin1String(refusal)), qPrintable(run.err));
    }

    // Mates an engine once refused, seeing no mate within its search depth
    // (games of PyChess's puzzle files): each is a sound mate with a single
    // key, and is taken.
    void takesMatesTheEngineMissed()
    {
        const ImportRun run = runImporter(
            {QStringLiteral("--jobs"), QStringLiteral("1"), kFixtures + "engine-missed.pgn"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!run.err.contains(QLatin1String(": refused:")), qPrintable(run.err));
        QCOMPARE(run.records.size(), 3 * 459);
    }

    // The verdicts and the lines do not depend on how many lines are proven
    // at once, on the order of the games or on what was proven before: the
    // same records in every run, a game proven alone taken or refused as in
    // the whole file.
    void provesTheSameInEveryRunAndOrder()
    {
        QTemporaryDir dir;
        const QString forward = kFixtures + "proofs-mixed.pgn";
        QFile in(forward);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QList<QByteArray> games;
        for (const QString& game :
             QString::fromUtf8(in.readAll()).split(QStringLiteral("[Event "), Qt::SkipEmptyParts))
            games << "[Event " + game.toUtf8();
        QVERIFY(games.size() >= 6);
        const QString backward = dir.filePath(QStringLiteral("backward.pgn"));
        QFile out(backward);
        QVERIFY(out.open(QIODevice::WriteOnly));
        for (auto it = games.crbegin(); it != games.crend(); ++it) out.write(*it + "\n");
        out.close();

        auto recordSet = [](const QByteArray& file) {
            QList<QByteArray> records;
            for (qsizetype at = 0; at + 459 <= file.size(); at += 459) records << file.mid(at, 459);
            std::sort(records.begin(), records.end());
            return records;
        };
        const ImportRun one = runImporter({QStringLiteral("--jobs"), QStringLiteral("1"), forward});
        QCOMPARE(one.exitCode, 0);
        QVERIFY2(one.err.contains(QLatin1String("refused")), qPrintable(one.err));
        for (const char* jobs : {"1", "2", "3"}) {
            const ImportRun again =
                runImporter({QStringLiteral("--jobs"), QLatin1String(jobs), forward});
            QCOMPARE(again.records, one.records);
            QCOMPARE(again.err, one.err);
        }
        const ImportRun reversed =
            runImporter({QStringLiteral("--jobs"), QStringLiteral("2"), backward});
        QCOMPARE(recordSet(reversed.records), recordSet(one.records));

        QList<QByteArray> alone;
        for (int i = 0; i < games.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("game%1.pgn").arg(i));
            QFile game(path);
            QVERIFY(game.open(QIODevice::WriteOnly));
            game.write(games[i]);
            game.close();
            alone += recordSet(runImporter({path}).records);
        }
        std::sort(alone.begin(), alone.end());
        QCOMPARE(alone, recordSet(one.records));
    }
};

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
