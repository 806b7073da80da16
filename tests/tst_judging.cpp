// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Squares the line does not name, judged by the mate solver: another move
// that mates in time is right and the line follows the solver; a wrong move
// is refuted on the board, named and taken back before the right move; the
// last move's squares stay marked. Tests whose board or line is no game of
// chess are judged by their line alone (tst_training).

#include <QSignalSpy>
#include <QTest>

#include "app/access/narrator.h"
#include "app/mainwindow.h"
#include "support/session.h"
#include "support/window.h"
#include "training/solverjudge.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Black's king a8 against king b6 and queen c1: Qc8 mates, Qc6+ lets the
// king out to b8, Qc7 stalemates, and no piece reaches e5.
const QString kQueenMate = QStringLiteral("k7/8/1K6/8/8/8/8/2Q5 w - - 0 1");
const QString kQueenMateLine = QStringLiteral("1383");
// A mate in 2 with two queen sacrifices: the line's Qe8+ Rxe8 Nd7#, and
// Qc8+ Rxc8 Nd7#.
const QString kTwoSacrifices =
    QStringLiteral("rk5r/pp1Qbp1p/1q2pN2/8/8/6P1/PP3PBP/2R3K1 w - - 1 2");
const QString kTwoSacrificesLine = QStringLiteral("7485 8885 6674");

Position gridOfFen(const QString& fen)
{
    const auto board = chess::Board::fromFen(fen);
    Q_ASSERT(board);
    return gridOf(*board);
}

// The position after moves in UCI.
Position gridAfter(const QString& fen, const QStringList& moves)
{
    auto board = chess::Board::fromFen(fen);
    for (const QString& uci : moves) board = board->after(*board->parseUci(uci));
    return gridOf(*board);
}

QVector<FixtureRow> firstTest(const QString& fen, const QString& moves)
{
    QVector<FixtureRow> rows = fullBooks(2, QStringLiteral("x"));
    rows[0].board = boardText(gridOfFen(fen));
    rows[0].moves = moves;
    return rows;
}

// Screen square of a square name.
int sx(const char* square)
{
    return squareCentre(square[0] - 'a' + 1);
}
int sy(const char* square)
{
    return squareCentre(9 - (square[1] - '0'));
}


}  // namespace

class TestJudging : public QObject {
    Q_OBJECT
private slots:
    void anotherMateIsRight_data();
    void anotherMateIsRight();
    void anotherPieceOnTheLinesSquare();
    void blackDefendsLongest();
    void wrongMoveIsRefuted_data();
    void wrongMoveIsRefuted();
    void refutedThenTryAgain();
    void deepLineJudgedByItsLine();
    void lastMoveStaysMarked();
    void writtenMoves_data();
    void writtenMoves();
    void spokenOncePerClick();
};

void TestJudging::anotherMateIsRight_data()
{
    // The position, the line, the squares clicked, the position at the end.
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("played");
    const QString rooks = QStringLiteral("7k/8/6K1/8/8/8/1R6/R7 w - - 0 1");
    QTest::newRow("the other rook") << rooks << "1181" << QStringList{"b8"} << QStringList{"b2b8"};
    QTest::newRow("a pawn that becomes a queen")
        << QStringLiteral("7k/1P6/6K1/8/8/8/8/R7 w - - 0 1") << "1181" << QStringList{"b8"}
        << QStringList{"b7b8q"};
    // The line castles into mate (the king's entry, then the rook's); the
    // rook going there alone mates as well.
    QTest::newRow("the rook without the castling")
        << QStringLiteral("2rkr3/2p1p3/8/8/8/8/8/R3K3 w Q - 0 1") << "1513 1114"
        << QStringList{"d1"} << QStringList{"a1d1"};
    // Black's only defence is the solver's, then the line follows it.
    QTest::newRow("mate in 2, the other sacrifice")
        << kTwoSacrifices << kTwoSacrificesLine << QStringList{"c8", "d7"}
        << QStringList{"d7c8", "h8c8", "f6d7"};
}

void TestJudging::anotherMateIsRight()
{
    QFETCH(QString, fen);
    QFETCH(QString, moves);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, played);
    Session s(firstTest(fen, moves));
    Trainer& t = *s.trainer;
    t.SetGame();
    s.lblTalk.history.clear();
    for (const QString& square : clicks) {
        const QByteArray name = square.toLatin1();
        t.BoardMouseDown(sx(name.constData()), sy(name.constData()));
    }
    QVERIFY(t.lineFinished());
    QCOMPARE(t.boardGrid(), gridAfter(fen, played));
    QVERIFY(!s.panelSays().contains(QStringLiteral("White will not land there.")));
    QCOMPARE(t.puzzleMissed(), std::int16_t(0));
    QCOMPARE(s.stored(1, 1), QStringLiteral(" "));
    const History history = t.storedHistory();
    QCOMPARE(history.attempts.size(), 1);
    QCOMPARE(history.attempts[0].result, QStringLiteral("clean"));
    QCOMPARE(history.attempts[0].wrong, 0);
    // The stored line is the test's still: Show on its next load names it.
    QCOMPARE(t.gamesRecordSet().field(QStringLiteral("Moves")).trimmed(), moves);
}

// With the piece moved by the player, another piece that mates on the
// line's own square is right, as another square is; one that does not mate
// there is a miss, refuted.
void TestJudging::anotherPieceOnTheLinesSquare()
{
    // Ra8# is the line; Qa8# mates too; Qd7 mates nothing.
    const QString fen = QStringLiteral("7k/8/6K1/3Q4/8/8/8/R7 w - - 0 1");
    for (const bool mates : {true, false}) {
        Session s(firstTest(fen, QStringLiteral("1181")));
        Trainer& t = *s.trainer;
        t.SetGame();
        s.lblTalk.history.clear();
        // From d5 to a8, or to d7.
        t.PieceMoved(4, 4, mates ? 1 : 4, mates ? 1 : 2);
        QCOMPARE(t.puzzleMissed(), std::int16_t(mates ? 0 : 1));
        QCOMPARE(s.stored(1, 1), mates ? QStringLiteral(" ") : QStringLiteral("X"));
        if (mates) {
            QVERIFY(t.lineFinished());
            QCOMPARE(t.boardGrid(), gridAfter(fen, {QStringLiteral("d5a8")}));
        } else {
            QVERIFY2(s.lblTalk.caption().contains(QStringLiteral("Qd7? Black answers ")),
                     qPrintable(s.lblTalk.caption()));
        }
    }
}

void TestJudging::blackDefendsLongest()
{
    // A mate in 3 whose line plays Qg7+; Rh7 mates in 3 too, and black has
    // replies to it that lose sooner.
    const QString fen = QStringLiteral("5r2/1Npbk3/2p3P1/3p1p2/1P6/4nN1R/2P1q3/Q5K1 w - - 3 2");
    Session s(firstTest(fen, QStringLiteral("1177 7585 7755 7465 5565")));
    Trainer& t = *s.trainer;
    t.SetGame();
    t.BoardMouseDown(sx("h7"), sy("h7"));
    QVERIFY(t.boardGrid()(7, 8) == u'r');
    int whiteMoves = 1;
    while (!t.lineFinished() && whiteMoves < 5) {
        const MoveEntry next = t.currentLine().peek();
        t.BoardMouseDown(squareCentre(next.endX()), squareCentre(next.endY()));
        ++whiteMoves;
    }
    QVERIFY(t.lineFinished());
    QCOMPARE(whiteMoves, 3);
    QCOMPARE(s.stored(1, 1), QStringLiteral(" "));
}

void TestJudging::wrongMoveIsRefuted_data()
{
    // The position, its line, the square clicked, what the panel explains,
    // the moves the refutation shows (the wrong move, black's answer), the
    // right move's name and the moves played after the refutation.
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("explained");
    QTest::addColumn<QStringList>("refutation");
    QTest::addColumn<QString>("rightMove");
    QTest::addColumn<QStringList>("played");
    QTest::newRow("check that lets the king out")
        << kQueenMate << kQueenMateLine << "c6"
        << "Qc6+? Black answers Kb8: no mate in 1." << QStringList{"c1c6", "a8b8"} << "Qc8#"
        << QStringList{"c1c8"};
    QTest::newRow("stalemate") << kQueenMate << kQueenMateLine << "c7"
                               << "Qc7? Stalemate: no mate in 1." << QStringList{"c1c7"} << "Qc8#"
                               << QStringList{"c1c8"};
    QTest::newRow("no piece gets there")
        << kQueenMate << kQueenMateLine << "e5"
        << "No white piece can move to e5." << QStringList{} << "Qc8#" << QStringList{"c1c8"};
    // Rook and queen both go to c6: the queen's check is the one refuted.
    QTest::newRow("two pieces, the check refuted")
        << QStringLiteral("k7/8/1K5Q/8/8/8/8/2R5 w - - 0 1") << "6888"
        << "c6"
        << "Qc6+? Black answers Kb8: no mate in 1." << QStringList{"h6c6", "a8b8"} << "Qh8#"
        << QStringList{"h6h8"};
    // After Qb5 black's queen meets white's on c6: Qe8+ is blocked, and
    // Nd7+ lets the king out to c7.
    QTest::newRow("mate in 2") << kTwoSacrifices << kTwoSacrificesLine << "b5"
                               << "Qb5? Black answers Qc6: no mate in 2."
                               << QStringList{"d7b5", "b6c6"} << "Qe8+"
                               << QStringList{"d7e8", "h8e8"};
}

void TestJudging::wrongMoveIsRefuted()
{
    QFETCH(QString, fen);
    QFETCH(QString, moves);
    QFETCH(QString, click);
    QFETCH(QString, explained);
    QFETCH(QStringList, refutation);
    QFETCH(QString, rightMove);
    QFETCH(QStringList, played);
    Session s(firstTest(fen, moves));
    Trainer& t = *s.trainer;
    t.SetGame();
    const Position start = t.boardGrid();

    // Every position the board holds, in order, and whether the miss was
    // stored before the board first changed.
    QVector<Position> shown{start};
    bool storedFirst = false;
    s.toolkit.onProcessEvents = [&] {
        if (shown.last() == t.boardGrid()) return;
        if (shown.size() == 1) storedFirst = s.stored(1, 1) == QStringLiteral("X");
        shown << t.boardGrid();
    };
    s.lblTalk.history.clear();
    const QByteArray square = click.toLatin1();
    t.BoardMouseDown(sx(square.constData()), sy(square.constData()));

    // The miss is stored as ever, then explained, then the right move named.
    QVERIFY(storedFirst);
    QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
    QCOMPARE(t.puzzleMissed(), std::int16_t(1));
    QCOMPARE(s.lblTalk.history[1], QStringLiteral("White will not land there.\r\rMiss.\r"));
    QCOMPARE(s.lblTalk.history[2],
             QStringLiteral("White will not land there.\r\rMiss.\r%1\r").arg(explained));
    const QString named = QStringLiteral("White plays %1.").arg(rightMove);
    QVERIFY(s.panelSays().contains(named));
    QVERIFY(!s.panelSays().contains(QStringLiteral("Good!")));
    // The panel keeps what went wrong and what was right.
    QVERIFY(s.lblTalk.caption().endsWith(QStringLiteral("\r%1\r%2\r").arg(explained, named)));

    // The refutation stood on the board, then the start again, then the
    // right move and what follows it.
    qsizetype at = 0;
    for (int i = 1; i <= refutation.size(); ++i) {
        at = shown.indexOf(gridAfter(fen, refutation.mid(0, i)), at);
        QVERIFY2(at > 0, qPrintable(refutation.mid(0, i).join(u' ')));
    }
    at = shown.indexOf(start, at);
    QVERIFY(at >= 0);
    QVERIFY(shown.indexOf(gridAfter(fen, played.mid(0, 1)), at) > at);
    QCOMPARE(t.boardGrid(), gridAfter(fen, played));
    // A line that ended is in the history as missed, its wrong square counted.
    if (t.lineFinished()) {
        const History history = t.storedHistory();
        QCOMPARE(history.attempts.size(), 1);
        QCOMPARE(history.attempts[0].result, QStringLiteral("missed"));
        QCOMPARE(history.attempts[0].wrong, 1);
    }
}

void TestJudging::refutedThenTryAgain()
{
    Session s(firstTest(kQueenMate, kQueenMateLine));
    Trainer& t = *s.trainer;
    Preferences preferences;
    preferences.findMoveAfterMiss = true;
    t.setPreferences(preferences);
    t.SetGame();
    t.BoardMouseDown(sx("c6"), sy("c6"));
    QCOMPARE(s.lblTalk.caption(),
             QStringLiteral("White will not land there.\r\rMiss.\r"
                            "Qc6+? Black answers Kb8: no mate in 1.\rTry again.\r"));
    QCOMPARE(t.boardGrid(), gridOfFen(kQueenMate));
    QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
    t.BoardMouseDown(sx("c8"), sy("c8"));
    QVERIFY(t.lineFinished());
}

void TestJudging::deepLineJudgedByItsLine()
{
    // A legal line from the start that mates at white's fifth move: the
    // solver is not asked (a mate in 5 can take it seconds), so the wrong
    // square is a miss as ever, with the right move named.
    QVector<FixtureRow> rows = fullBooks(
        2, QStringLiteral("x"), QStringLiteral("2535 7161 2131 7262 2232 7666 1643 7757 1458"));
    Session s(rows);
    Trainer& t = *s.trainer;
    t.SetGame();
    s.lblTalk.history.clear();
    t.BoardMouseDown(sx("d4"), sy("d4"));
    QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
    QCOMPARE(s.panelSays(), (QStringList{"White will not land there.", "White plays e3.",
                                        "Black moves...", "Ready."}));
    QVERIFY(s.lblTalk.caption().endsWith(QStringLiteral("Ready.\r\rWhite plays e3.\r")));
}

void TestJudging::lastMoveStaysMarked()
{
    Session s(firstTest(kTwoSacrifices, kTwoSacrificesLine));
    Trainer& t = *s.trainer;
    t.SetGame();
    QVERIFY(t.boardPainter().markedSquares().empty());
    t.BoardMouseDown(sx("e8"), sy("e8"));
    // White's Qe8+ and black's Rxe8 (rows and columns).
    using Squares = std::vector<std::pair<int, int>>;
    QCOMPARE(t.boardPainter().markedSquares(), (Squares{{7, 4}, {8, 5}, {8, 8}, {8, 5}}));
    // On the picture: d7, a white square, takes the light tint; h8, where
    // the rook stood, a grey one; c7 is untouched.
    const Surface& b = t.boardPainter().PicBoard;
    const auto corner = [&](int column, int row) {
        return b.pixel(20 + 46 * (column - 1) + 1, 20 + 46 * (8 - row) + 1);
    };
    QCOMPARE(corner(4, 7), qRgb(246, 238, 140));
    QCOMPARE(corner(8, 8), qRgb(204, 196, 96));
    QCOMPARE(corner(3, 7), qRgb(192, 192, 192));

    // The next move replaces them; the next test starts unmarked.
    t.BoardMouseDown(sx("d7"), sy("d7"));
    QCOMPARE(t.boardPainter().markedSquares(), (Squares{{6, 6}, {7, 4}}));
    t.BoardMouseDown(sx("a1"), sy("a1"));
    QCOMPARE(t.currentPuzzle(), std::int16_t(2));
    QVERIFY(t.boardPainter().markedSquares().empty());
}

void TestJudging::writtenMoves_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("uci");
    QTest::addColumn<QString>("written");
    QTest::newRow("mate") << kQueenMate << "c1c8"
                          << "Qc8#";
    QTest::newRow("check") << kQueenMate << "c1c6"
                           << "Qc6+";
    QTest::newRow("capture, check") << kTwoSacrifices << "d7e8"
                                    << "Qe8+";
    QTest::newRow("two rooks, told by file")
        << QStringLiteral("7k/8/6K1/8/8/8/8/R4R2 w - - 0 1") << "a1d1"
        << "Rad1";
    QTest::newRow("two rooks, told by rank")
        << QStringLiteral("7k/8/6K1/R7/8/8/8/R7 w - - 0 1") << "a1a3"
        << "R1a3";
    QTest::newRow("pawn takes") << QStringLiteral("7k/8/6K1/3p4/4P3/8/8/8 w - - 0 1") << "e4d5"
                                << "exd5";
    QTest::newRow("promotion mates") << QStringLiteral("7k/1P6/6K1/8/8/8/8/8 w - - 0 1") << "b7b8q"
                                     << "b8=Q#";
    QTest::newRow("castling") << QStringLiteral("k7/8/8/8/8/8/8/4K2R w K - 0 1") << "e1g1"
                              << "O-O";
}

void TestJudging::writtenMoves()
{
    QFETCH(QString, fen);
    QFETCH(QString, uci);
    QFETCH(QString, written);
    const auto board = chess::Board::fromFen(fen);
    QVERIFY(board);
    QCOMPARE(writtenMove(*board, *board->parseUci(uci)), written);
}

void TestJudging::spokenOncePerClick()
{
    QVector<FixtureRow> rows = firstTest(kQueenMate, kQueenMateLine);
    rows[1].board = boardText(gridOfFen(kTwoSacrifices));
    rows[1].moves = kTwoSacrificesLine;
    WindowFixture w(rows);
    MainWindow& window = *w.window;
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy spoken(window.narrator(), &Narrator::spoken);
    QTRY_COMPARE(spoken.size(), 1);  // the first test
    spoken.clear();

    clickSquare(window, 3, 3);  // c6
    QTRY_COMPARE(spoken.size(), 1);
    QCOMPARE(spoken[0][0].toString(),
             QStringLiteral("c6: wrong square, missed. Qc6+? Black answers Kb8: no mate in 1. "
                            "White plays Qc8, check mate. Space for the next test."));
    clickSquare(window, 1, 1);  // the next test
    QTRY_COMPARE(spoken.size(), 2);
    spoken.clear();
    clickSquare(window, 3, 1);  // c8: the other sacrifice
    QTRY_COMPARE(spoken.size(), 1);
    QCOMPARE(spoken[0][0].toString(), QStringLiteral("Good! Black plays Rxc8."));
    clickSquare(window, 5, 4);  // e5: no white piece
    QTRY_COMPARE(spoken.size(), 2);
    QCOMPARE(spoken[1][0].toString(),
             QStringLiteral("e5: wrong square, missed. No white piece can move to e5. "
                            "White plays Nd7, check mate. Space for the next test."));
    // Each command was told once, and nothing more after it.
    QTest::qWait(100);
    QCOMPARE(spoken.size(), 2);
}

QTEST_MAIN(TestJudging)
#include "tst_judging.moc"
