// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Loading a test from the database, the instruction panel and the status
// line, and recording a miss.

#include <QTest>

#include "support/session.h"
#include "support/trainerinternals.h"

using namespace quorvane;
using namespace quorvane::test;

class TestLoader : public QObject {
    Q_OBJECT
private slots:
    void loadChessShowsTheStoredTest()
    {
        QVector<FixtureRow> rows = fullBooks(3, QStringLiteral("x"));
        const QString board = QStringLiteral("c*******") + QString(48, u'*') + QStringLiteral("*******C");
        rows[2 * 10 + 6] = {3, 7, board, QStringLiteral("1718 8887 0"), QStringLiteral("X")};
        Session s(rows);
        Trainer& t = *s.trainer;
        t.SetGame();
        TrainerInternals::setTest(t, 3, 7);
        TrainerInternals::gamesRecordSet(t).close();
        t.LoadBookRS();
        for (int i = 1; i < 7; ++i) TrainerInternals::gamesRecordSet(t).moveNext();
        TrainerInternals::setLineFinished(t, true);
        TrainerInternals::setPuzzleMissed(t, 1);
        TrainerInternals::setMoveIndex(t, 3);

        t.LoadChess();

        QCOMPARE(s.lblBook.caption(), QStringLiteral("3"));
        QCOMPARE(s.lblPuzzle.caption(), QStringLiteral("7"));
        QCOMPARE(s.lblStatus.caption(), QStringLiteral("Miss"));
        QCOMPARE(s.lblStatus.foreColor(), qRgb(255, 0, 0));
        QCOMPARE(t.currentStatus(), QStringLiteral("X"));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
        QVERIFY(!t.lineFinished());
        QCOMPARE(t.puzzleMissed(), std::int16_t(0));
        QCOMPARE(t.currentLine().MoveList[1], QStringLiteral("1718 "));
        QCOMPARE(t.currentLine().MoveList[3], QStringLiteral("0    "));
        QCOMPARE(t.boardGrid()(1, 1), QChar(u'c'));
        QCOMPARE(t.boardGrid()(8, 8), QChar(u'C'));

        // Loading the same row again changes nothing.
        const Position before = t.boardGrid();
        t.LoadChess();
        QCOMPARE(t.boardGrid(), before);
        QCOMPARE(s.lblPuzzle.caption(), QStringLiteral("7"));
    }

    void statusLabel_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("done") << " " << "Done" << qRgb(0, 255, 0);
        QTest::newRow("new") << "x" << "new" << qRgb(255, 255, 0);
        QTest::newRow("missed") << "X" << "Miss" << qRgb(255, 0, 0);
        QTest::newRow("unknown leaves the label") << "?" << "before" << qRgb(1, 2, 3);
    }
    void statusLabel()
    {
        QFETCH(QString, status);
        QFETCH(QString, caption);
        QFETCH(QRgb, colour);
        Session s({{1, 1, startingBoardText(), QStringLiteral("1213 0"), QStringLiteral("x")},
                   {1, 2, startingBoardText(), QStringLiteral("1213 0"), status}});
        s.trainer->SetGame();
        s.lblStatus.setCaption(QStringLiteral("before"));
        s.lblStatus.setForeColor(qRgb(1, 2, 3));
        s.trainer->SetNextPuzzle();
        s.trainer->LoadChess();
        QCOMPARE(s.lblStatus.caption(), caption);
        QCOMPARE(s.lblStatus.foreColor(), colour);
        QCOMPARE(s.trainer->currentStatus(), status);
    }

    void oddRowsLoadWithoutHarm()
    {
        // NULL board and moves, a short board, a moves text over 459 characters.
        Session s({{1, 1, QString(), QString(), QStringLiteral("x")},
                   {1, 2, QStringLiteral("cC"), QString(600, u'1'), QStringLiteral("x")}});
        Trainer& t = *s.trainer;
        t.SetGame();
        QCOMPARE(t.boardGrid(), Position());
        QVERIFY(t.currentLine().entry(1).text.isEmpty());

        t.SetNextPuzzle();
        t.LoadChess();
        QCOMPARE(t.boardGrid()(1, 1), QChar(u'c'));
        QCOMPARE(t.boardGrid()(1, 2), QChar(u'C'));
        QCOMPARE(t.boardGrid()(1, 3), QChar(u' '));
        QCOMPARE(t.currentLine().MovesText, QString(459, u'1'));
    }

    void tableWithoutTestsIsReported_data()
    {
        QTest::addColumn<QVector<FixtureRow>>("rows");
        QTest::newRow("empty table") << QVector<FixtureRow>{};
        // A table whose only row belongs to book 16 counts as having no tests.
        QTest::newRow("only book 16") << QVector<FixtureRow>{{16, 1, startingBoardText(), "1213", "x"}};
    }
    void tableWithoutTestsIsReported()
    {
        QFETCH(QVector<FixtureRow>, rows);
        Session s(rows);
        try {
            s.trainer->SetGame();
            // QFAIL returns from the slot and does not reach the handler below.
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            QVERIFY(e.message().contains(QStringLiteral("Quorbase.mdb holds no tests")));
        }
    }

    void panelTexts()
    {
        Session s(fullBooks(1, QStringLiteral("x")));
        Trainer& t = *s.trainer;
        t.SetGame();
        s.lblTalk.setCaption(QStringLiteral("old"));
        t.Say(QStringLiteral("White will not land there."));
        t.SetXStatus();
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("White will not land there.\r\rMiss.\r"));
        QCOMPARE(s.lblStatus.caption(), QStringLiteral("Miss"));
        QCOMPARE(t.currentStatus(), QStringLiteral("X"));
        QCOMPARE(t.puzzleMissed(), std::int16_t(1));
        // Written at once, seen through another connection; only that row.
        QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
        QCOMPARE(s.stored(1, 2), QStringLiteral("x"));

        t.Chat(QString());
        QVERIFY(s.lblTalk.caption().endsWith(QStringLiteral("Miss.\r\r")));
    }

    void writeHeldUpByAnotherWriterWaitsAndIsStored()
    {
        Session s(fullBooks(1, QStringLiteral("x")));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.SetXStatus();

        {
            test::SqlFile lock(s.dir.file(QStringLiteral("Quorbase.mdb")));
            QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            // The other writer lets go after the miss has waited a while.
            int waits = 0;
            s.toolkit.onProcessEvents = [&] {
                if (t.writing() && ++waits == 3) QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            };
            t.SetNextPuzzle();
            t.SetXStatus();
            s.toolkit.onProcessEvents = nullptr;
            QVERIFY(waits >= 3);
        }
        QVERIFY(!s.panelHistory()
                     .filter(QStringLiteral("Quorbase.mdb is in use by another program"))
                     .isEmpty());
        QVERIFY(!t.writing());
        QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
        QCOMPARE(s.stored(1, 2), QStringLiteral("X"));
    }
};

QTEST_MAIN(TestLoader)
#include "tst_loader.moc"
