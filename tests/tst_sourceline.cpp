// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

// The line at the foot of the training window that says where the test on
// the board came from: its words for each kind of manifest line, and the
// window showing it test by test, the themes only once solved.

#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

#include "app/boardview.h"
#include "app/mainwindow.h"
#include "app/sourceline.h"
#include "support/testdb.h"
#include "support/window.h"
#include "training/trainer.h"

using namespace quorvane;
using quorvane::test::Start;
using quorvane::test::WindowFixture;

namespace {

// A game of one's own, as the scan of own games writes it.
const QStringList kOwnGame = {
    "games.pgn",         "game 7", "2",     "",     "Jane Doe", "John Roe", "?", "2023.01.10",
    "Club championship", "3",      "31...", "Qh4+", "missed"};
// A row of the public puzzle file, as the importer writes it.
const QStringList kPuzzle = {"lichess_db_puzzle.csv",
                             "puzzle 0a1b2",
                             "2",
                             "1500",
                             "",
                             "",
                             "https://lichess.org/abc#41",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "",
                             "backRankMate mate mateIn2"};

QString statusLine(MainWindow& window)
{
    auto* label = window.statusBar()->findChild<QLabel*>(QStringLiteral("lblSource"));
    return label && !window.statusBar()->isHidden() ? label->text() : QString();
}

}  // namespace

class TestSourceLine : public QObject {
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void shownTestByTest();
    void bundledTestsShowNothing();
};

void TestSourceLine::words_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("solved");
    QTest::addColumn<QString>("line");
    QTest::newRow("own game") << kOwnGame << false
                              << "Jane Doe - John Roe, Club championship, 2023.01.10, move 31";
    QTest::newRow("own game, tags not known")
        << QStringList{"g.pgn",      "game 2", "3", "",    "?",    "Jane Doe", "?",
                       "????.??.??", "?",      "?", "12.", "Kxd1", "found"}
        << true << "? - Jane Doe, move 12";
    QTest::newRow("public puzzle") << kPuzzle << false << "Puzzle 0a1b2, rating 1500";
    QTest::newRow("public puzzle solved")
        << kPuzzle << true << "Puzzle 0a1b2, rating 1500, themes: backRankMate, mate, mateIn2";
    QTest::newRow("puzzle of a file without themes")
        << QStringList{"puzzles.csv", "puzzle q7", "2", "900", "", "", "", ""} << true
        << "Puzzle q7, rating 900";
    QTest::newRow("puzzle of a PGN file")
        << QStringList{"mates.pgn",   "game 3",       "2",     "",
                       "Paul Morphy", "Duke Isouard", "Paris", "1858.??.??"}
        << false << "Paul Morphy - Duke Isouard, 1858.??.??";
    // Tag text as text: an escape shown, not run; an override that would
    // turn the rest of the line around, and a line separator, made harmless;
    // the keys counted after the themes change nothing here.
    QTest::newRow("own game, tags with control characters")
        << QStringList{"g.pgn",
                       "game 1",
                       "2",
                       "",
                       "\x1b[31mJos\u00e9\u2028Roe",
                       "\u202eAnna",
                       "?",
                       "2023.01.10",
                       "Blitz\u009b2J",
                       "?",
                       "7.",
                       "Qh5",
                       "missed",
                       "",
                       "3,1"}
        << false << "\uFFFD[31mJos\u00e9 Roe - \uFFFDAnna, Blitz\uFFFD2J, 2023.01.10, move 7";
    QTest::newRow("no line") << QStringList{} << true << "";
}

void TestSourceLine::words()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, solved);
    QFETCH(QString, line);
    QCOMPARE(sourceLine(fields, solved), line);
}

// Each test names its own source as it comes; the themes appear with the
// mate, and go with the next test. The line takes room of its own: the
// board keeps its designed size.
void TestSourceLine::shownTestByTest()
{
    WindowFixture w(test::fullBooks(1, QStringLiteral("x"), QStringLiteral("1213 8685 1314")),
                    Start::Hidden);
    MainWindow& window = *w.window;
    QFile manifest(window.collectionFolder() + QStringLiteral("/manifest.tsv"));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(
        ("1\t1\t" + kPuzzle.join(u'\t') + "\n1\t2\t" + kOwnGame.join(u'\t') + "\n").toUtf8());
    manifest.close();
    window.show();
    QVERIFY(w.exposed());

    QCOMPARE(statusLine(window), QStringLiteral("Puzzle 0a1b2, rating 1500"));
    // The first move and its reply: not solved yet.
    const MoveEntry first = w.trainer().currentLine().peek();
    test::clickSquare(window, first.endX(), first.endY());
    QVERIFY(!w.trainer().lineFinished());
    QCOMPARE(statusLine(window), QStringLiteral("Puzzle 0a1b2, rating 1500"));
    test::solve(window);
    QVERIFY(w.trainer().lineFinished());
    QCOMPARE(statusLine(window),
             QStringLiteral("Puzzle 0a1b2, rating 1500, themes: backRankMate, mate, mateIn2"));
    QVERIFY(window.centralWidget()->height() >= 414);
    QCOMPARE(window.PicBoard->geometry(), QRect(60, 0, 414, 414));

    test::clickSquare(window, 1, 1);  // the next test
    QCOMPARE(int(w.trainer().currentPuzzle()), 2);
    QCOMPARE(statusLine(window),
             QStringLiteral("Jane Doe - John Roe, Club championship, 2023.01.10, move 31"));
    test::solve(window);
    test::clickSquare(window, 1, 1);  // a test the manifest does not name
    QCOMPARE(int(w.trainer().currentPuzzle()), 3);
    QCOMPARE(statusLine(window), QString());
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

void TestSourceLine::bundledTestsShowNothing()
{
    WindowFixture w(test::fullBooks(1, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    test::solve(window);
    QVERIFY(window.statusBar()->isHidden());
    QCOMPARE(window.centralWidget()->height(), window.height() - window.menuBar()->height());
}

QTEST_MAIN(TestSourceLine)

#include "tst_sourceline.moc"
