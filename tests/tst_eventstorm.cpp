// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A storm of user commands on a real database: board clicks, grid clicks,
// Show and Reset, issued between commands, posted to the event queue and
// called straight from inside the waits of running ones (a sliding piece,
// a Reset's pauses, a miss being stored). Nothing may crash or fail, and
// the session must end consistent: the record set stands on the current
// test and the table holds only the three marks.

#include <QTest>
#include <QTimer>
#include <random>

#include "support/session.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

constexpr int kCommands = 1000;

enum class Command { Board, RightSquare, Show, Grid, Reset, Count };

// Books 1 to 15; lines that end with white's move, with black's reply, and
// with a castling, so the storm meets every path of a line.
QVector<FixtureRow> fixture()
{
    QVector<FixtureRow> rows = fullBooks(15, QStringLiteral("x"));
    const QStringList lines = {QStringLiteral("1213 8685 1314"), QStringLiteral("1213 8685 0"),
                               QStringLiteral("1513 1114 8685 2131")};
    for (FixtureRow& row : rows) {
        row.moves = lines[(row.book + row.puzzle) % 3];
        if (row.puzzle <= 2 && row.book <= 3) row.status = QStringLiteral(" ");
    }
    return rows;
}

QStringList storedMarks(const QString& path)
{
    QStringList marks;
    for (int book = 1; book <= 15; ++book) {
        for (int puzzle = 1; puzzle <= 10; ++puzzle) marks << storedStatus(path, book, puzzle);
    }
    return marks;
}

}  // namespace

class TestEventStorm : public QObject {
    Q_OBJECT
private slots:
    void stormLeavesTheSessionConsistent_data();
    void stormLeavesTheSessionConsistent();
};

void TestEventStorm::stormLeavesTheSessionConsistent_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 2024") << 2024u;
    QTest::newRow("seed 77") << 77u;
}

void TestEventStorm::stormLeavesTheSessionConsistent()
{
    QFETCH(unsigned, seed);
    Session s(fixture());
    Trainer& t = *s.trainer;
    // Waits pass quickly on the fake clock, but each still lets many events in.
    s.toolkit.tick = 0.004;
    t.SetGame();
    t.ActivateGame();

    std::minstd_rand rng(seed);
    int issued = 0;
    int duringFlight = 0;
    int duringReset = 0;
    QString failure;

    const auto issue = [&](Command command) {
        ++issued;
        if (t.pieceInFlight()) ++duringFlight;
        if (t.resetInProgress()) ++duringReset;
        try {
            switch (command) {
                case Command::Board:
                    t.BoardMouseDown(int(rng() % 430) - 8, int(rng() % 430) - 8);
                    break;
                case Command::RightSquare: {
                    const MoveEntry next = t.currentLine().peek();
                    const int x = next.isMove() ? next.endX() : 1 + int(rng() % 8);
                    const int y = next.isMove() ? next.endY() : 1 + int(rng() % 8);
                    t.BoardMouseDown(squareCentre(x), squareCentre(y));
                    break;
                }
                case Command::Show:
                    t.ShowMeClick();
                    break;
                case Command::Grid:
                    s.grid.setRow(int(rng() % 17));
                    t.GridMouseDown();
                    break;
                case Command::Reset:
                    t.ResetCommand();
                    break;
                case Command::Count:
                    break;
            }
        } catch (const std::exception& error) {
            if (failure.isEmpty()) failure = QString::fromLocal8Bit(error.what());
        }
    };
    // Resets are rare: each one waits two seconds of the clock.
    const auto randomCommand = [&] {
        const unsigned pick = rng() % 100;
        if (pick < 35) return Command::RightSquare;
        if (pick < 65) return Command::Board;
        if (pick < 80) return Command::Show;
        if (pick < 97) return Command::Grid;
        return Command::Reset;
    };

    // Inside every wait: now and then a command at once, or one posted to
    // run at the next turn of the event queue.
    QObject receiver;
    s.toolkit.onProcessEvents = [&] {
        if (issued >= kCommands) return;
        const unsigned pick = rng() % 100;
        if (pick < 4) {
            issue(randomCommand());
        } else if (pick < 8) {
            const Command command = randomCommand();
            QTimer::singleShot(0, &receiver, [&, command] {
                if (issued < kCommands) issue(command);
            });
        }
    };

    while (issued < kCommands && failure.isEmpty()) {
        issue(randomCommand());
        QCoreApplication::processEvents();
        QVERIFY(!t.busy());
    }
    s.toolkit.onProcessEvents = {};
    QCoreApplication::processEvents();

    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(s.toolkit.fatalErrors.isEmpty());
    QVERIFY(duringFlight > 0);
    QVERIFY(duringReset > 0);

    QVERIFY(!t.busy());
    QVERIFY(t.gamesRecordSet().isOpen());
    QCOMPARE(t.gamesRecordSet().field(QStringLiteral("Book")).toInt(), int(t.currentBook()));
    QCOMPARE(t.gamesRecordSet().field(QStringLiteral("Puzzle")).toInt(), int(t.currentPuzzle()));
    QCOMPARE(s.lblBook.caption(), QString::number(t.currentBook()));
    QCOMPARE(s.lblPuzzle.caption(), QString::number(t.currentPuzzle()));

    const QStringList marks = storedMarks(s.dir.file(QStringLiteral("Quorbase.mdb")));
    for (const QString& mark : marks)
        QVERIFY2(mark == u" " || mark == u"x" || mark == u"X", qPrintable(mark));
}

QTEST_MAIN(TestEventStorm)
#include "tst_eventstorm.moc"
