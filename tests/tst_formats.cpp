// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

#include "position/formats.h"
#include "support/testdb.h"

using namespace quorvane;

// Checks how stored board and move texts become positions, move cells and single entries, using
// literal strings and no window. Each slot builds its own Position, Line or MoveEntry, so the
// tests share no state and can run in any order. The two table-driven slots take their rows from
// the functions with the _data suffix, which Qt Test runs first.
class TestFormats : public QObject {
    Q_OBJECT
private slots:
    void startingPositionIsReadRankByRank()
    {
        // The text is indexed by rank, then file, while screen rows count from the top: y is 9
        // minus the rank, so grid(1, 5) is screen square (5, 8).
        const Position grid = Position::fromBoardText(test::startingBoardText());
        QCOMPARE(grid(1, 5), QChar(u'c'));  // white king, screen square (5, 8)
        QCOMPARE(grid(8, 5), QChar(u'C'));  // black king, screen square (5, 1)
        QCOMPARE(grid(1, 1), QChar(u'r'));
        QCOMPARE(grid(2, 4), QChar(u'p'));
        QCOMPARE(grid(7, 4), QChar(u'P'));
        QCOMPARE(grid(4, 4), QChar(u'*'));
        QCOMPARE(test::boardText(grid), test::startingBoardText());
    }

    void shortOrOddBoardTextsNeverReadOutside_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Missing characters read as blanks, here 10 given plus 54 added, and those past the 64th
        // are dropped.
        QTest::newRow("empty") << QString() << QString(64, u' ');
        QTest::newRow("ten characters") << QStringLiteral("rkbqcbkrpp")
                                        << QStringLiteral("rkbqcbkrpp") + QString(54, u' ');
        QTest::newRow("longer than 64") << QString(70, u'Z') << QString(64, u'Z');
        QTest::newRow("foreign letters kept") << QString(64, u'?') << QString(64, u'?');
    }
    void shortOrOddBoardTextsNeverReadOutside()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(test::boardText(Position::fromBoardText(text)), expected);
    }

    void movesTextFillsAllCells()
    {
        Line line;
        line.load(QStringLiteral("1214 8685 0"));
        QCOMPARE(line.MovesText.size(), 459);
        QCOMPARE(line.MoveList[1], QStringLiteral("1214 "));
        QCOMPARE(line.MoveList[2], QStringLiteral("8685 "));
        QCOMPARE(line.MoveList[3], QStringLiteral("0    "));
        // Unused cells hold five blanks, not empty strings.
        for (int i = 4; i <= 79; ++i) QCOMPARE(line.MoveList[i], QString(5, u' '));

        // next() moves MoveIndex on to the cell it returns; peek() reads the cell after it and
        // leaves the index alone.
        QCOMPARE(line.next().text, QStringLiteral("1214"));
        QCOMPARE(line.MoveIndex, std::int16_t(1));
        QCOMPARE(line.peek().text, QStringLiteral("8685"));
        QCOMPARE(line.MoveIndex, std::int16_t(1));
    }

    void longMovesTextIsCutAt459()
    {
        Line line;
        line.load(QString(500, u'1'));
        QCOMPARE(line.MovesText, QString(459, u'1'));
        // The source has no blanks, so the fifth character shows that a cell takes four characters
        // and gets its own blank.
        QCOMPARE(line.MoveList[79], QStringLiteral("1111 "));
    }

    void entries_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("replyEnd");
        // A move needs four digits from 1 to 8; only a single 0 marks the reply end.
        QTest::newRow("move") << "1214 " << true << false;
        QTest::newRow("zero") << "0    " << false << true;
        QTest::newRow("blank") << "     " << false << false;
        QTest::newRow("digit 9") << "1219 " << false << false;
        QTest::newRow("digit 0") << "1210 " << false << false;
        QTest::newRow("three digits") << "121  " << false << false;
        QTest::newRow("letters") << "abcd " << false << false;
        QTest::newRow("double zero") << "00   " << false << false;
    }
    void entries()
    {
        QFETCH(QString, cell);
        QFETCH(bool, move);
        QFETCH(bool, replyEnd);
        const MoveEntry entry = MoveEntry::parse(cell);
        QCOMPARE(entry.isMove(), move);
        QCOMPARE(entry.isReplyEnd(), replyEnd);
    }

    void screenConversions()
    {
        // Digits are rank, file, rank, file: 1213 starts at x 2, y 9 - 1 = 8. The second landsOn
        // check passes the unflipped rank and must fail.
        const MoveEntry entry = MoveEntry::parse(QStringLiteral("1213"));
        QCOMPARE(entry.startX(), 2);
        QCOMPARE(entry.startY(), 8);
        QCOMPARE(entry.endX(), 3);
        QCOMPARE(entry.endY(), 8);
        QVERIFY(entry.landsOn(3, 8));
        QVERIFY(!entry.landsOn(3, 1));
    }

    void entriesOutsideTheListReadBlank()
    {
        Line line;
        line.load(QStringLiteral("1214"));
        // Cells run from 1 to 79, so 0 and 80 are the nearest indexes outside.
        for (int i : {0, 80, -5}) {
            QVERIFY(line.entry(i).text.isEmpty());
            QVERIFY(!line.entry(i).isMove());
        }
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
