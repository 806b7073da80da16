// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Playing the line: judging clicks, the user's move and black's replies,
// castling and promotion, check mate, leaving a finished test, and Show.

#include <QTest>

#include "support/session.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {


// Puts one custom test in front of stock ones: only book 1, test 1 takes the given board, moves
// and mark. The stock rows stay behind it because many cases leave the first test and check where
// the trainer lands. The mark is "x" for new, "X" for missed and a single space for done.
QVector<FixtureRow> book(const QString& boardText, const QString& moves, const QString& status = "x")
{
    QVector<FixtureRow> rows = fullBooks(2, QStringLiteral("x"));
    rows[0].board = boardText;
    rows[0].moves = moves;
    rows[0].status = status;
    return rows;
}

// Screen square of a board square.
int px(int column) { return squareCentre(column); }
// Rows count upwards from the bottom of the board while pixels count downwards, hence the flip:
// row 1 gives screen square 8 and row 8 gives 1. Columns need no flip.
int py(int row) { return squareCentre(9 - row); }


}  // namespace

class TestTraining : public QObject {
    Q_OBJECT
private slots:
    void rightSquareWithReply()
    {
        Session s(book(board({{1, 2, u'k'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}}),
                       QStringLiteral("1213 8685 0")));
        Trainer& t = *s.trainer;
        t.SetGame();
        s.lblTalk.history.clear();
        t.BoardMouseDown(px(3), py(1));
        QCOMPARE(s.panelSays(), (QStringList{"Good!", "Black moves...", "Ready."}));
        QCOMPARE(t.boardGrid()(1, 2), QChar(u'*'));
        QCOMPARE(t.boardGrid()(1, 3), QChar(u'k'));
        QCOMPARE(t.boardGrid()(8, 6), QChar(u'*'));
        QCOMPARE(t.boardGrid()(8, 5), QChar(u'B'));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(2));
        QVERIFY(!t.lineFinished());
        QCOMPARE(t.destX(), std::int16_t(5));
        QCOMPARE(t.destY(), std::int16_t(1));

        // The line ended with the reply: any square leaves for the next test
        // without a mark.
        t.BoardMouseDown(px(8), py(8));
        QCOMPARE(t.currentPuzzle(), std::int16_t(2));
        QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
        QCOMPARE(s.lblPuzzle.caption(), QStringLiteral("2"));
    }

    // A test missed before, or new, is solved now without a miss.
    void lastMoveIsCheckMate_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shownBefore");
        QTest::newRow("new") << "x" << "new";
        QTest::newRow("missed before") << "X" << "Miss";
    }

    void lastMoveIsCheckMate()
    {
        QFETCH(QString, status);
        QFETCH(QString, shownBefore);
        Session s(book(board({{7, 5, u'r'}, {1, 1, u'c'}, {8, 8, u'C'}}), QStringLiteral("7578"),
                       status));
        Trainer& t = *s.trainer;
        t.SetGame();
        QCOMPARE(s.lblStatus.caption(), shownBefore);
        s.lblTalk.history.clear();
        t.BoardMouseDown(px(8), py(7));
        QVERIFY(t.lineFinished());
        QCOMPARE(s.panelSays(), (QStringList{"Good!", "Check Mate!"}));
        QCOMPARE(s.lblTalk.caption(),
                 QStringLiteral("Check Mate!\r\rClick anywhere on the board for the next test.\r"));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(2));
        // Solved without a miss: done is stored with "Check Mate!", before
        // any further click, and the status label shows it.
        QCOMPARE(s.stored(1, 1), QStringLiteral(" "));
        QCOMPARE(s.lblStatus.caption(), QStringLiteral("Done"));
        // Grey frame on the destination (8, 2): left/top on the square's
        // outline, right/bottom one pixel inside.
        const Surface& b = t.boardPainter().PicBoard;
        const int x0 = 46 * 7, y0 = 46 * 1;
        QCOMPARE(b.pixel(x0 + 20, y0 + 30), qRgb(128, 128, 128));
        QCOMPARE(b.pixel(x0 + 65, y0 + 30), qRgb(128, 128, 128));
        QCOMPARE(b.pixel(x0 + 30, y0 + 65), qRgb(128, 128, 128));
        QVERIFY(b.pixel(x0 + 66, y0 + 30) != qRgb(128, 128, 128));

        // A click on the frame strip still leaves the test, marked done.
        t.BoardMouseDown(3, 3);
        QVERIFY(!t.lineFinished());
        QCOMPARE(s.stored(1, 1), QStringLiteral(" "));
        QCOMPARE(t.currentPuzzle(), std::int16_t(2));
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("Click on the square that white should land on.\r\r"));
        QCOMPARE(s.grid.text(1, 1), QStringLiteral(" "));
        QCOMPARE(s.grid.row(), 1);
        QCOMPARE(s.grid.col(), 2);
    }

    void wrongSquareIsAMissThenTheRightMoveIsPlayed()
    {
        Session s(book(board({{7, 5, u'r'}, {1, 1, u'c'}, {8, 8, u'C'}}), QStringLiteral("7578")));
        Trainer& t = *s.trainer;
        t.SetGame();
        const Position before = t.boardGrid();
        const QImage pictureBefore = t.boardPainter().PicBoard.image();

        int seen = 0;
        s.toolkit.onProcessEvents = [&] {
            // At the moment the miss is written the board is untouched.
            if (seen == 0 && s.lblTalk.caption().endsWith(QStringLiteral("Miss.\r"))) {
                seen = 1;
                QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
                QCOMPARE(t.boardGrid(), before);
                QCOMPARE(t.boardPainter().PicBoard.image(), pictureBefore);
                QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
            }
        };
        s.lblTalk.history.clear();
        t.BoardMouseDown(px(4), py(4));
        QCOMPARE(seen, 1);
        QCOMPARE(s.panelSays(), (QStringList{"White will not land there.", "Good!", "Check Mate!"}));
        QCOMPARE(s.lblTalk.history[1], QStringLiteral("White will not land there.\r\rMiss.\r"));
        QCOMPARE(t.puzzleMissed(), std::int16_t(1));
        QCOMPARE(s.lblStatus.caption(), QStringLiteral("Miss"));
        QVERIFY(t.lineFinished());

        // After a miss the finished test is not marked done.
        t.BoardMouseDown(px(1), py(1));
        QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
        QCOMPARE(t.currentPuzzle(), std::int16_t(2));
    }

    // With the preference to find the move after a miss, the miss is stored
    // and the position stays: nothing is played until the right square.
    void missLeavesTheSearchToTheUserWhenAsked()
    {
        Session s(book(board({{7, 5, u'r'}, {1, 1, u'c'}, {8, 8, u'C'}}), QStringLiteral("7578")));
        Trainer& t = *s.trainer;
        Preferences preferences;
        preferences.findMoveAfterMiss = true;
        t.setPreferences(preferences);
        t.SetGame();
        const Position before = t.boardGrid();

        s.lblTalk.history.clear();
        t.BoardMouseDown(px(4), py(4));
        QCOMPARE(s.lblTalk.caption(),
                 QStringLiteral("White will not land there.\r\rMiss.\rTry again.\r"));
        QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
        QCOMPARE(t.boardGrid(), before);
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
        QVERIFY(!t.lineFinished());

        // A second wrong square is a miss again; the right one ends the
        // test, still missed.
        t.BoardMouseDown(px(2), py(2));
        QCOMPARE(t.boardGrid(), before);
        t.BoardMouseDown(px(8), py(7));
        QVERIFY(t.lineFinished());
        QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
        QCOMPARE(s.lblStatus.caption(), QStringLiteral("Miss"));
    }

    void castlingPlaysTheRookThenTheReply_data()
    {
        QTest::addColumn<QString>("moves");
        QTest::addColumn<int>("kingTo");
        QTest::addColumn<int>("rookFrom");
        QTest::addColumn<int>("rookTo");
        QTest::newRow("queen side") << "1513 1114 8887 0" << 3 << 1 << 4;
        QTest::newRow("king side") << "1517 1816 8887 0" << 7 << 8 << 6;
    }
    void castlingPlaysTheRookThenTheReply()
    {
        QFETCH(QString, moves);
        QFETCH(int, kingTo);
        QFETCH(int, rookFrom);
        QFETCH(int, rookTo);
        Session s(book(board({{1, 5, u'c'}, {1, rookFrom, u'r'}, {8, 8, u'C'}}), moves));
        Trainer& t = *s.trainer;
        t.SetGame();
        s.lblTalk.history.clear();
        t.BoardMouseDown(px(kingTo), py(1));
        QCOMPARE(s.panelSays(), (QStringList{"Good!", "Black moves...", "Ready."}));
        QCOMPARE(countOf(s.panelHistory(), QStringLiteral("Black moves...\r\r")), 2);
        QCOMPARE(t.boardGrid()(1, kingTo), QChar(u'c'));
        QCOMPARE(t.boardGrid()(1, rookTo), QChar(u'r'));
        QCOMPARE(t.boardGrid()(1, rookFrom), QChar(u'*'));
        QCOMPARE(t.boardGrid()(8, 7), QChar(u'C'));
        QCOMPARE(t.castleFollowOn(), std::int16_t(0));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(3));
    }

    void castlingAsTheLastMoveFramesTheRook()
    {
        Session s(book(board({{1, 5, u'c'}, {1, 1, u'r'}, {8, 8, u'C'}}), QStringLiteral("1513 1114")));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.BoardMouseDown(px(3), py(1));
        QVERIFY(t.lineFinished());
        QCOMPARE(t.destX(), std::int16_t(4));
        QCOMPARE(t.destY(), std::int16_t(8));
    }

    void promotion()
    {
        // The user's pawn becomes a queen; a pawn of the reply keeps its letter.
        Session s(book(board({{7, 1, u'p'}, {2, 8, u'P'}, {1, 5, u'c'}, {8, 5, u'C'}}),
                       QStringLiteral("7181 2818 0")));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.BoardMouseDown(px(1), py(8));
        QCOMPARE(t.boardGrid()(8, 1), QChar(u'q'));
        QCOMPARE(t.boardGrid()(1, 8), QChar(u'P'));
    }

    void capturedPieceIsDrawnUntilTheSlideEnds()
    {
        Session s(book(board({{1, 1, u'r'}, {8, 1, u'Q'}, {1, 5, u'c'}, {8, 8, u'C'}}), QStringLiteral("1181")));
        Trainer& t = *s.trainer;
        t.SetGame();
        bool queenDuringSlide = false;
        s.toolkit.onProcessEvents = [&] {
            if (t.pieceInFlight() && t.boardGrid()(8, 1) == u'Q') queenDuringSlide = true;
        };
        t.BoardMouseDown(px(1), py(8));
        QVERIFY(queenDuringSlide);
        QCOMPARE(t.boardGrid()(8, 1), QChar(u'r'));
    }

    void hitRule_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("hit");
        QTest::newRow("21 frame") << 21 << false;
        // A square is 45 pixels wide, 22 to 66 for column 1, followed by a seam of one pixel. The
        // next square therefore starts at 22 + 46 = 68.
        QTest::newRow("22 first pixel") << 22 << true;
        QTest::newRow("66 last pixel") << 66 << true;
        QTest::newRow("67 seam") << 67 << false;
        QTest::newRow("68 next column") << 68 << true;
    }
    void hitRule()
    {
        QFETCH(int, x);
        QFETCH(bool, hit);
        Session s(book(board({{1, 5, u'c'}, {8, 5, u'C'}}), QStringLiteral("1516")));
        Trainer& t = *s.trainer;
        t.SetGame();
        const QString before = s.lblTalk.caption();
        // Row 5 is never the answer here, as 1516 lands on row 1. Every hit is therefore a miss
        // that changes both panel and mark, while a click off the squares must change neither.
        t.BoardMouseDown(x, py(5));
        QCOMPARE(s.lblTalk.caption() != before, hit);
        QCOMPARE(s.stored(1, 1), hit ? QStringLiteral("X") : QStringLiteral("x"));
    }

    void showFramesTheAnswerAndCountsAMiss()
    {
        Session s(book(board({{1, 2, u'k'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}}),
                       QStringLiteral("1213 8685 1211 0")));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.ShowMeClick();
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("White should move here.\r\rMiss.\r"));
        QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
        QCOMPARE(t.currentStatus(), QStringLiteral("X"));
        const Surface& b = t.boardPainter().PicBoard;
        const int x0 = 46 * 2, y0 = 46 * 7;  // square (3, 8)
        for (int d : {19, 20, 21}) QCOMPARE(b.pixel(x0 + d, y0 + 40), qRgb(255, 0, 0));
        for (int d : {65, 66, 67}) QCOMPARE(b.pixel(x0 + 40, y0 + d), qRgb(255, 0, 0));

        // Show again: the same frame, the same texts, "X" written again.
        t.ShowMeClick();
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("White should move here.\r\rMiss.\r"));

        // The click on the framed square plays the move and the reply, then stops.
        s.lblTalk.history.clear();
        t.BoardMouseDown(px(3), py(1));
        QCOMPARE(s.panelSays(), (QStringList{"Good!", "Black moves...", "Ready."}));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(2));
        QCOMPARE(b.pixel(x0 + 19, y0 + 40), t.boardPainter().picWork.pixel(x0 + 19, y0 + 40));
        QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
    }

    void firstClickOnAMissedTestIsJudgedOnce()
    {
        // Top-left square, on a test loaded with the stored mark "X".
        Session s(book(board({{8, 2, u'r'}, {1, 5, u'c'}, {3, 8, u'C'}}),
                       QStringLiteral("8281 3828 2818 0"), QStringLiteral("X")));
        Trainer& t = *s.trainer;
        t.SetGame();
        QCOMPARE(t.currentStatus(), QStringLiteral("X"));
        t.BoardMouseDown(px(1), py(8));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(2));
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("Ready.\r\r"));
    }

    void showAfterCheckMateOnlyTells()
    {
        Session s(book(board({{7, 5, u'r'}, {1, 1, u'c'}, {8, 8, u'C'}}), QStringLiteral("7578")));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.BoardMouseDown(px(8), py(7));
        t.ShowMeClick();
        QCOMPARE(s.toolkit.messages,
                 QStringList{QStringLiteral("It is checkmate. Click anywhere on the board for the next test")});
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("Click anywhere on the board for the next test.\r\r"));
        // The done mark stored at check mate stays: Show records nothing.
        QCOMPARE(s.stored(1, 1), QStringLiteral(" "));
        QCOMPARE(t.puzzleMissed(), std::int16_t(0));
    }

    void showAfterALineThatEndedWithAReply()
    {
        Session s(book(board({{1, 2, u'k'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}}),
                       QStringLiteral("1213 8685 0")));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.BoardMouseDown(px(3), py(1));
        const QImage picture = t.boardPainter().PicBoard.image();
        t.ShowMeClick();
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("Click anywhere on the board for the next test.\r\r"));
        QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
        QCOMPARE(t.boardPainter().PicBoard.image(), picture);

        // The click brings the next test, and the panel no longer tells the
        // user to click anywhere: it asks for the first move.
        t.BoardMouseDown(px(8), py(8));
        QCOMPARE(t.currentPuzzle(), std::int16_t(2));
        QCOMPARE(s.lblTalk.caption(),
                 QStringLiteral("Click on the square that white should land on.\r\r"));
        QCOMPARE(s.stored(1, 2), QStringLiteral("x"));
    }

    void castlingThatEndsTheLineIsForgottenWithItsTest()
    {
        // The line ends on the white king's castling move; no rook entry
        // follows. The next test is the usual move, reply, end.
        Session s(book(board({{1, 5, u'c'}, {1, 1, u'r'}, {8, 8, u'C'}}), QStringLiteral("1513")));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.BoardMouseDown(px(3), py(1));
        QVERIFY(t.lineFinished());
        t.BoardMouseDown(px(1), py(1));
        QCOMPARE(t.currentPuzzle(), std::int16_t(2));

        s.lblTalk.history.clear();
        t.BoardMouseDown(px(3), py(1));
        QCOMPARE(s.panelSays(), (QStringList{"Good!", "Black moves...", "Ready."}));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(2));
        QVERIFY(!t.lineFinished());
        QCOMPARE(s.stored(1, 2), QStringLiteral("x"));
    }

    void malformedEntriesEndTheLine_data()
    {
        QTest::addColumn<QString>("moves");
        QTest::addColumn<bool>("leavesAtOnce");
        QTest::addColumn<bool>("finished");
        QTest::newRow("digit 9 at the user's turn") << "1913" << true << false;
        QTest::newRow("three digits at the user's turn") << "121" << true << false;
        QTest::newRow("blank after a reply") << "1213 8685      1211" << false << false;
        QTest::newRow("digit 0 in a reply") << "1213 8605 0" << false << true;
        QTest::newRow("letters in a reply") << "1213 abcd 0" << false << true;
    }
    void malformedEntriesEndTheLine()
    {
        QFETCH(QString, moves);
        QFETCH(bool, leavesAtOnce);
        QFETCH(bool, finished);
        Session s(book(board({{1, 2, u'k'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}}), moves));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.BoardMouseDown(px(3), py(1));
        if (leavesAtOnce) {
            QCOMPARE(t.currentPuzzle(), std::int16_t(2));
            QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
            return;
        }
        QCOMPARE(t.lineFinished(), finished);
        QCOMPARE(t.boardGrid()(1, 3), QChar(u'k'));
        if (finished) return;
        t.BoardMouseDown(px(1), py(1));  // the blank entry: next test
        QCOMPARE(t.currentPuzzle(), std::int16_t(2));
        QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
    }

    void nextTestStoredAsMissedIsNotPlayedForTheUser()
    {
        QVector<FixtureRow> rows = book(board({{1, 2, u'k'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}}),
                                        QStringLiteral("1213 8685 0"));
        rows[1].status = QStringLiteral("X");
        Session s(rows);
        Trainer& t = *s.trainer;
        t.SetGame();
        t.BoardMouseDown(px(3), py(1));
        t.BoardMouseDown(px(3), py(1));  // leaves for test 2
        QCOMPARE(t.currentPuzzle(), std::int16_t(2));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
        QCOMPARE(s.lblStatus.caption(), QStringLiteral("Miss"));
    }

    void commandsDuringAnAnimationChangeNothing()
    {
        Session s(book(board({{1, 2, u'k'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}}),
                       QStringLiteral("1213 8685 1211 0")));
        Trainer& t = *s.trainer;
        t.SetGame();
        int injected = 0;
        s.toolkit.onProcessEvents = [&] {
            if (!t.pieceInFlight()) return;
            ++injected;
            const QString panel = s.lblTalk.caption();
            t.BoardMouseDown(px(1), py(1));
            s.grid.setRow(2);
            t.GridMouseDown();
            t.ShowMeClick();
            t.ResetCommand();
            t.BookButtonClick(3);
            QCOMPARE(s.lblTalk.caption(), panel);
        };
        t.BoardMouseDown(px(3), py(1));
        QVERIFY(injected > 0);
        QCOMPARE(t.currentBook(), std::int16_t(1));
        QCOMPARE(t.currentPuzzle(), std::int16_t(1));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(2));
        QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
        QVERIFY(s.toolkit.messages.isEmpty());
        QVERIFY(!t.resetInProgress());
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("Ready.\r\r"));
    }

    // However a test is loaded after the panel told the user to click
    // anywhere for the next one, the panel then asks for the new test's
    // first move: a click "anywhere" on it would be judged as a miss.
    void loadedTestNeverKeepsTheNextTestInstruction_data()
    {
        QTest::addColumn<QString>("moves");
        QTest::addColumn<bool>("showFirst");
        QTest::addColumn<QString>("leaveBy");
        const QString mate = QStringLiteral("7578");
        const QString withReply = QStringLiteral("1213 8685 0");
        QTest::newRow("mate, grid") << mate << false << "grid";
        QTest::newRow("mate, Show, grid") << mate << true << "grid";
        QTest::newRow("reply, Show, grid") << withReply << true << "grid";
        QTest::newRow("mate, Reset") << mate << false << "reset";
        QTest::newRow("reply, Show, Reset") << withReply << true << "reset";
    }
    void loadedTestNeverKeepsTheNextTestInstruction()
    {
        QFETCH(QString, moves);
        QFETCH(bool, showFirst);
        QFETCH(QString, leaveBy);
        const bool mate = moves == u"7578";
        Session s(book(mate ? board({{7, 5, u'r'}, {1, 1, u'c'}, {8, 8, u'C'}})
                            : board({{1, 2, u'k'}, {8, 6, u'B'}, {1, 5, u'c'}, {8, 1, u'C'}}),
                       moves));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.ActivateGame();
        t.BoardMouseDown(mate ? px(8) : px(3), mate ? py(7) : py(1));
        if (showFirst) t.ShowMeClick();
        const QString nextTest = QString::fromLatin1(kNextTestInstruction);
        QVERIFY(s.lblTalk.caption().contains(nextTest));
        if (leaveBy == u"grid") {
            s.grid.setRow(2);
            t.GridMouseDown();
            QCOMPARE(t.currentBook(), std::int16_t(2));
            QCOMPARE(s.lblTalk.caption(),
                     QStringLiteral("Click on the square that white should land on.\r\r"));
        } else {
            t.ResetCommand();
            QVERIFY(s.lblTalk.caption().contains(QStringLiteral("Do NOT click the piece")));
        }
        QVERIFY2(!s.lblTalk.caption().contains(nextTest), qPrintable(s.lblTalk.caption()));
        // A click on the board now is a first move, judged as such: a wrong
        // square is one miss, on the test that was loaded.
        QCOMPARE(t.lineFinished(), false);
    }

    // A book of a single test (every collection of 10n + 1 puzzles ends with
    // one) is left after one solve: the mark stored at check mate counts.
    void oneTestBookIsLeftAfterOneSolve()
    {
        QVector<FixtureRow> rows{{1, 1, board({{7, 5, u'r'}, {1, 1, u'c'}, {8, 8, u'C'}}),
                                  QStringLiteral("7578"), QStringLiteral("x")}};
        for (const FixtureRow& row : fullBooks(2, QStringLiteral("x")))
            if (row.book == 2) rows << row;
        Session s(rows);
        Trainer& t = *s.trainer;
        t.SetGame();
        QCOMPARE(t.currentBook(), std::int16_t(1));
        t.BoardMouseDown(px(8), py(7));
        QVERIFY(t.lineFinished());
        QCOMPARE(s.stored(1, 1), QStringLiteral(" "));
        t.BoardMouseDown(px(1), py(1));
        QCOMPARE(t.currentBook(), std::int16_t(2));
        QCOMPARE(t.currentPuzzle(), std::int16_t(1));
        QCOMPARE(s.lblBook.caption(), QStringLiteral("2"));
        QVERIFY(s.toolkit.messages.isEmpty());
    }

private:
    static int countOf(const QStringList& list, const QString& item)
    {
        // The width of count() depends on the Qt version; the cast keeps the result an int, so
        // QCOMPARE accepts it next to a plain literal.
        return static_cast<int>(list.count(item));
    }
};

// Supplies main() and runs the slots. The class is declared in a .cpp file, so the generated moc
// code has to be included below it, where the full declaration is known.
QTEST_MAIN(TestTraining)
#include "tst_training.moc"
