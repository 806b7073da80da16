// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Input on its way to the judging: what is dropped because it was meant for
// something else, and the help a player can ask for on the way (Hint).

#include <QTest>

#include "support/session.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Kings only, plus whatever a test puts on the board.
QString board(const QVector<std::tuple<int, int, QChar>>& pieces)
{
    Position grid;
    grid.fill(u'*');
    for (const auto& [row, column, piece] : pieces) grid(row, column) = piece;
    return test::boardText(grid);
}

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

int px(int column) { return squareCentre(column); }
int py(int row) { return squareCentre(9 - row); }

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
};

QTEST_MAIN(TestInput)
#include "tst_input.moc"
