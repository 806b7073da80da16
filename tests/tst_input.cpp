// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Input on its way to the judging: what is dropped because it was meant for
// something else, and the help a player can ask for on the way (Hint).

#include <QTest>

#include "support/session.h"
#include "training/historyfigures.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {


// Test 1 a mate in one (Re7-e8, screen square (8, 2) from (5, 2)), test 2
// a move and a reply (Kb1-c1, Bf8-e8), the rest of two books as given.
QVector<FixtureRow> twoTests()
{
    QVector<FixtureRow> rows = fullBooks(2, QStringLiteral("x"));
    rows[0].board = board({{7, 5, u'r'}, {1, 1, u'c'}, {8, 8, u'C'}});
    rows[0].moves = QStringLiteral("7578");
    rows[1].board = board({{1, 2, u'k'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}});
    rows[1].moves = QStringLiteral("1213 8685 0");
    return rows;
}

QVector<FixtureRow> book(const QString& boardText, const QString& moves)
{
    QVector<FixtureRow> rows = fullBooks(2, QStringLiteral("x"));
    rows[0].board = boardText;
    rows[0].moves = moves;
    return rows;
}

int px(int column)
{
    return squareCentre(column);
}
int py(int row)
{
    return squareCentre(9 - row);
}

}  // namespace

class TestInput : public QObject {
    Q_OBJECT
private slots:
    // The second click of a double click on the mate arrives after the
    // first has brought the next test: it is dropped, not stored as a miss.
    void doubleClickAfterTheMateJudgesNothing()
    {
        Session s(twoTests());
        s.toolkit.settle = 0.5;
        Trainer& t = *s.trainer;
        t.SetGame();
        s.toolkit.now += 2;  // the player looks at the first test
        t.BoardMouseDown(px(8), py(7));
        QVERIFY(t.lineFinished());

        s.toolkit.now += 1;
        t.BoardMouseDown(px(4), py(4));  // first click: the next test
        QCOMPARE(t.currentPuzzle(), std::int16_t(2));
        const QString panel = s.lblTalk.caption();
        s.toolkit.now += 0.45;
        t.BoardMouseDown(px(4), py(4));  // second click, a wrong square
        t.ShowMeClick();
        QCOMPARE(s.stored(1, 2), QStringLiteral("x"));
        QCOMPARE(t.puzzleMissed(), std::int16_t(0));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
        QCOMPARE(s.lblTalk.caption(), panel);

        // Once the test has settled, a click is judged as ever.
        s.toolkit.now += 0.1;
        t.BoardMouseDown(px(4), py(4));
        QCOMPARE(s.stored(1, 2), QStringLiteral("X"));
    }

    // Whatever the program plays after a click (the move, black's reply, a
    // refutation) plays within the click's command: input meanwhile is
    // dropped, the keyboard's and the buttons' included.
    void inputWhileACommandPlaysIsDropped()
    {
        Session s(twoTests());
        Trainer& t = *s.trainer;
        t.SetGame();
        s.toolkit.now += 1;
        t.BoardMouseDown(px(8), py(7));
        t.BoardMouseDown(px(1), py(1));  // test 2: Kb1-c1, Bf8-e8
        s.toolkit.now += 1;
        int injected = 0;
        s.toolkit.onProcessEvents = [&] {
            if (!t.busy()) return;
            ++injected;
            t.BoardMouseDown(px(4), py(4));
            t.HintClick();
            t.ShowMeClick();
            t.RefuseMove(QStringLiteral("No white queen can move to d4."), 4, 5);
            t.PieceMoved(2, 8, 4, 5);
        };
        t.BoardMouseDown(px(4), py(4));  // wrong: the right move is played
        s.toolkit.onProcessEvents = nullptr;
        QVERIFY(injected > 10);
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("Ready.\r\r"));
        for (const QString& panel : s.lblTalk.history) {
            QVERIFY(!panel.startsWith(QLatin1String("No white")));
            QVERIFY(!panel.startsWith(QLatin1String("White moves this piece.")));
            QVERIFY(!panel.startsWith(QLatin1String("White should move here.")));
        }
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(2));
        t.BoardMouseDown(px(1), py(1));  // the line ended with the reply
        const History history = t.storedHistory();
        QCOMPARE(history.attempts.size(), 2);
        QCOMPARE(history.attempts[1].wrong, 1);
        QCOMPARE(history.attempts[1].result, QStringLiteral("missed"));
    }

    // A piece moved by the player: the line's piece is judged on its square
    // as a click there; another piece is a miss even on the right square.
    void pieceMovedIsJudgedWithItsPiece_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("said");
        QTest::newRow("the line's piece, its square")
            << QPoint(2, 8) << QPoint(3, 8) << "x" << "Good!";
        QTest::newRow("another piece, the right square")
            << QPoint(3, 7) << QPoint(3, 8) << "X" << "Another piece moves there.";
        QTest::newRow("the line's piece, another square")
            << QPoint(2, 8) << QPoint(1, 8) << "X" << "White will not land there.";
    }

    void pieceMovedIsJudgedWithItsPiece()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QString, stored);
        QFETCH(QString, said);
        // The knight b1 goes to c1 (as the line says), a rook stands on c2.
        Session s(
            book(board({{1, 2, u'k'}, {2, 3, u'r'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}}),
                 QStringLiteral("1213 8685 0")));
        Trainer& t = *s.trainer;
        Preferences pieces;
        pieces.movePiece = true;
        t.setPreferences(pieces);
        t.SetGame();
        t.ActivateGame();
        QVERIFY(
            s.lblTalk.caption().contains(QStringLiteral("Or click the piece, then its square.")));
        s.lblTalk.history.clear();
        t.PieceMoved(from.x(), from.y(), to.x(), to.y());
        QCOMPARE(s.lblTalk.history.value(0).section(u'\r', 0, 0), said);
        QCOMPARE(s.stored(1, 1), stored);
        // Right or wrong, the line's move and the reply are on the board.
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(2));
        QCOMPARE(t.boardGrid()(1, 3), QChar(u'k'));
        QCOMPARE(t.boardGrid()(2, 3), QChar(u'r'));
    }

    // A move the rules refuse is said and stores nothing, unless it is the
    // line's own move (a board made by hand may break the rules).
    void refusedMoveIsNoMiss()
    {
        Session s(
            book(board({{1, 2, u'k'}, {2, 3, u'r'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}}),
                 QStringLiteral("1213 8685 0")));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.RefuseMove(QStringLiteral("The white rook on c2 cannot move to d1."), 4, 8, 3, 7);
        QCOMPARE(s.lblTalk.caption(),
                 QStringLiteral("The white rook on c2 cannot move to d1.\r\r"));
        t.RefuseMove(QStringLiteral("No white rook can move to e4."), 5, 5);
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("No white rook can move to e4.\r\r"));
        QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
        t.RefuseMove(QStringLiteral("The white knight on b1 cannot move to c1."), 3, 8, 2, 8);
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(2));
        QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
    }

    // Hint: the piece first, at no cost but the clean mark; then the
    // square, as Show, with the miss.
    void hintFramesThePieceThenTheSquare()
    {
        // Kb1-c1, Bf8-e8, then Kc1-b1 and the line's end.
        Session s(book(board({{1, 2, u'k'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}}),
                       QStringLiteral("1213 8685 1312 0")));
        Trainer& t = *s.trainer;
        t.SetGame();
        const Surface& b = t.boardPainter().PicBoard;
        t.HintClick();
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("White moves this piece.\r\r"));
        for (int d : {19, 20, 21, 65, 66, 67}) {
            QCOMPARE(b.pixel(46 + d, 46 * 7 + 40), qRgb(255, 0, 255));  // b1's frame
            QCOMPARE(b.pixel(46 + 40, 46 * 7 + d), qRgb(255, 0, 255));
        }
        QVERIFY(b.pixel(46 * 2 + 40, 46 * 7 + 19) != qRgb(255, 0, 0));  // c1 not framed
        QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
        QCOMPARE(t.puzzleMissed(), std::int16_t(0));

        t.HintClick();
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("White should move here.\r\rMiss.\r"));
        QCOMPARE(b.pixel(46 * 2 + 40, 46 * 7 + 19), qRgb(255, 0, 0));
        QCOMPARE(s.stored(1, 1), QStringLiteral("X"));

        // The next move of the line starts with the piece again.
        t.BoardMouseDown(px(3), py(1));
        t.HintClick();
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("White moves this piece.\r\r"));
        QCOMPARE(b.pixel(46 * 2 + 19, 46 * 7 + 40), qRgb(255, 0, 255));  // c1's frame
    }

    // A hinted test solved without a wrong square is done, but its attempt
    // says so and the figures do not count it clean.
    void hintedTestIsDoneButNotClean()
    {
        Session s(twoTests());
        Trainer& t = *s.trainer;
        t.SetGame();
        t.HintClick();
        t.BoardMouseDown(px(8), py(7));
        QVERIFY(t.lineFinished());
        QCOMPARE(s.stored(1, 1), QStringLiteral(" "));
        const History history = t.storedHistory();
        QCOMPARE(history.attempts.size(), 1);
        QCOMPARE(history.attempts[0].result, QStringLiteral("hinted"));
        QCOMPARE(history.attempts[0].wrong, 0);
        const QVector<CycleFigures> figures =
            cycleFigures(history, QDateTime::currentDateTimeUtc());
        QCOMPARE(figures.size(), 1);
        QCOMPARE(figures[0].testsDone, 1);
        QCOMPARE(figures[0].cleanPercent.value_or(-1), 0.0);
        const QVector<TestFigure> drill = drillQueue(history);
        QCOMPARE(drill.size(), 1);
        QCOMPARE(drill[0].result, QStringLiteral("hinted"));

        // After the mate there is nothing to hint.
        t.HintClick();
        QCOMPARE(s.lblTalk.caption(),
                 QStringLiteral("Click anywhere on the board for the next test.\r\r"));
        QVERIFY(s.toolkit.messages.isEmpty());
    }

    // Looking for the move after a miss: every wrong square counts in the
    // attempt, Hint and Show still help, and the test ends missed.
    void tryAgainCountsEveryMissAndShowStillGivesTheMove()
    {
        Session s(twoTests());
        Trainer& t = *s.trainer;
        Preferences find;
        find.findMoveAfterMiss = true;
        t.setPreferences(find);
        t.SetGame();
        t.BoardMouseDown(px(4), py(4));
        t.BoardMouseDown(px(5), py(8));  // the rook's own column, still wrong
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
        t.HintClick();
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("White moves this piece.\r\r"));
        t.HintClick();
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("White should move here.\r\rMiss.\r"));
        t.BoardMouseDown(px(8), py(7));
        QVERIFY(t.lineFinished());
        QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
        const History history = t.storedHistory();
        QCOMPARE(history.attempts.size(), 1);
        QCOMPARE(history.attempts[0].wrong, 2);
        QCOMPARE(history.attempts[0].result, QStringLiteral("shown"));
    }
};

QTEST_MAIN(TestInput)
#include "tst_input.moc"
