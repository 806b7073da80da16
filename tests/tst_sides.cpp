// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Tests of black's drawn from black's side in true colours, the board as
// the preferences turn it, texts and typed moves in the real names, and the
// opponent's move before a test played, marked and played again.

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/access/narrator.h"
#include "app/boardview.h"
#include "app/classicbutton.h"
#include "position/sideview.h"
#include "store/testsides.h"
#include "store/testsources.h"
#include "support/session.h"
#include "support/sprites.h"
#include "support/window.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Black's mate Ra1# (king g8, rook a2; white king g1, pawns f2 g2 h2),
// reached by white's Kh1-g1, stored as its mirror: white to move, rook a7
// to a8.
QString mirroredBoard(bool before)
{
    Position grid;
    grid.fill(u'*');
    grid(1, 7) = u'c';
    grid(7, 1) = u'r';
    grid(8, before ? 8 : 7) = u'C';
    for (int column : {6, 7, 8}) grid(7, column) = u'P';
    return test::boardText(grid);
}

QVector<FixtureRow> mateBook()
{
    QVector<FixtureRow> rows = fullBooks(2, QStringLiteral("x"));
    rows[0].board = mirroredBoard(false);
    rows[0].moves = QStringLiteral("7181");
    return rows;
}

// The manifest line of test 1 of book 1, with the fields given.
void writeManifest(const QString& folder, const QStringList& fields)
{
    QFile file(folder + QStringLiteral("/manifest.tsv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        (QStringList{"1", "1", "puzzles.csv", "puzzle 00001", "1"} + fields).join(u'\t').toUtf8() +
        '\n');
}

const QStringList kBlackWithMoveBefore = {QStringLiteral("side=black"),
                                          QStringLiteral("before=8887 ") + mirroredBoard(true)};

// The letter of the synthetic piece drawn on screen square (x, y), or '*'.
QChar drawnPiece(const Surface& board, int x, int y)
{
    const QRgb colour = board.pixel(20 + 46 * (x - 1) + 5, 20 + 46 * (y - 1) + 5);
    for (char16_t letter : SpriteSet::kLetters)
        if (pieceColour(QChar(letter)) == colour) return QChar(letter);
    return kEmptySquare;
}

int centre(int n)
{
    return squareCentre(n);
}

struct Told : TrainingObserver {
    void moveBeforePlayed(const Position& before, const MoveEntry& move) override
    {
        moves << QStringLiteral("%1 %2").arg(QString(before(move.r1, move.c1)), move.text);
    }
    QStringList moves;
};

}  // namespace

class TestSides : public QObject {
    Q_OBJECT
private slots:
    // Which way each preference draws a test of each side.
    void viewOfEachPreference_data()
    {
        QTest::addColumn<bool>("black");
        QTest::addColumn<int>("side");
        QTest::addColumn<QPoint>("a1Drawn");  // the stored board's a1 (screen 1, 8)
        QTest::addColumn<QString>("panel");
        QTest::newRow("white's test, side to move")
            << false << int(BoardSide::SideToMove) << QPoint(1, 8) << "white";
        QTest::newRow("white's test, always black")
            << false << int(BoardSide::Black) << QPoint(8, 1) << "white";
        // Stored a1 is the real a8: top left as white sees it, bottom right
        // as black does.
        QTest::newRow("black's test, side to move")
            << true << int(BoardSide::SideToMove) << QPoint(8, 8) << "black";
        QTest::newRow("black's test, always black")
            << true << int(BoardSide::Black) << QPoint(8, 8) << "black";
        QTest::newRow("black's test, always white: its mirror, as ever")
            << true << int(BoardSide::White) << QPoint(1, 8) << "white";
    }
    void viewOfEachPreference()
    {
        QFETCH(bool, black);
        QFETCH(int, side);
        QFETCH(QPoint, a1Drawn);
        QFETCH(QString, panel);
        const SideView view(black, BoardSide(side));
        QCOMPARE(view.drawnSquare(QPoint(1, 8)), a1Drawn);
        QCOMPARE(view.storedOfDrawn(a1Drawn), QPoint(1, 8));
        QCOMPARE(view.named(QStringLiteral("white")), panel);
    }

    // Texts written of the stored board, as the real board of a test of
    // black's says them; saying them twice gives the text back.
    void namesSidesAndSquares_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("real");
        QTest::newRow("sides") << "White will not land there. Black moves..."
                               << "Black will not land there. White moves...";
        QTest::newRow("a square") << "e5: wrong square, missed."
                                  << "e4: wrong square, missed.";
        QTest::newRow("moves") << "Qh5? Black answers Kf8: exd5 e8=Q Rxe8+ O-O."
                               << "Qh4? White answers Kf1: exd4 e1=Q Rxe1+ O-O.";
        QTest::newRow("no squares, no sides") << "Book 1, test 2. Whitehead's e45 plan, box8."
                                              << "Book 1, test 2. Whitehead's e45 plan, box8.";
    }
    void namesSidesAndSquares()
    {
        QFETCH(QString, stored);
        QFETCH(QString, real);
        const SideView view(true, BoardSide::SideToMove);
        QCOMPARE(view.named(stored), real);
        QCOMPARE(view.named(real), stored);
        QCOMPARE(SideView().named(stored), stored);
    }

    // A test of black's is drawn from black's side in true colours, and
    // judged where it is drawn: the square that is right on the stored
    // board's screen is wrong here.
    void blackTestDrawnAndJudgedAsShown()
    {
        Session s(mateBook());
        s.sprites = syntheticSprites();
        writeManifest(s.dir.path(), {QStringLiteral("side=black")});
        Trainer& t = *s.trainer;
        t.SetGame();
        t.ActivateGame();
        const Surface& b = t.boardSurface();
        // Black's king g8 and rook a2 at the bottom, file h on the left;
        // white's king g1 at the top.
        QCOMPARE(drawnPiece(b, 2, 8), QChar(u'C'));
        QCOMPARE(drawnPiece(b, 8, 2), QChar(u'R'));
        QCOMPARE(drawnPiece(b, 2, 1), QChar(u'c'));
        QCOMPARE(drawnPiece(b, 1, 2), QChar(u'p'));
        QVERIFY(s.lblTalk.caption().contains(
            QStringLiteral("Click the square where black will move to.")));

        t.BoardMouseDown(centre(1), centre(1));
        QVERIFY(s.panelHistory().contains(QStringLiteral("Black will not land there.\r\r")));
        QCOMPARE(s.stored(1, 1), QStringLiteral("X"));
        // The program plays Ra1# in the player's place: a1 is drawn top
        // right, and the check-mate frame is drawn around it.
        QVERIFY(t.lineFinished());
        QCOMPARE(drawnPiece(b, 8, 1), QChar(u'R'));
        QCOMPARE(b.pixel(20 + 46 * 7, 20 + 10), qRgb(128, 128, 128));
    }

    void blackTestRightSquare()
    {
        Session s(mateBook());
        writeManifest(s.dir.path(), {QStringLiteral("side=black")});
        Trainer& t = *s.trainer;
        t.SetGame();
        t.BoardMouseDown(centre(8), centre(1));
        QVERIFY(t.lineFinished());
        QCOMPARE(s.stored(1, 1), QStringLiteral(" "));
    }

    // Without a manifest, or with one that says nothing of sides, a test
    // is white's with no move before, as it always was.
    void olderCollectionsAsBefore()
    {
        Session s(mateBook());
        writeManifest(s.dir.path(), {});
        Trainer& t = *s.trainer;
        t.SetGame();
        QCOMPARE(t.sideView(), SideView());
        QVERIFY(!t.hasMoveBefore());
        QVERIFY(!t.moveBeforeDue());
        t.BoardMouseDown(centre(1), centre(1));
        QVERIFY(t.lineFinished());
        QCOMPARE(s.stored(1, 1), QStringLiteral(" "));
    }

    // The test starts from the position before the opponent's move; the
    // move is played after the pause, its two squares stay tinted until
    // the player's first move, and it can be played again until then.
    void moveBeforePlayedMarkedAndAgain()
    {
        Session s(mateBook());
        s.sprites = syntheticSprites();
        writeManifest(s.dir.path(), kBlackWithMoveBefore);
        Told told;
        Trainer& t = *s.trainer;
        t.setObserver(&told);
        t.SetGame();
        const Surface& b = t.boardSurface();
        // White's king still on h1, drawn top left.
        QVERIFY(t.moveBeforeDue());
        QCOMPARE(drawnPiece(b, 1, 1), QChar(u'c'));
        QCOMPARE(drawnPiece(b, 2, 1), kEmptySquare);

        s.toolkit.waits.clear();
        t.PlayDueMoveBefore();
        QVERIFY(!t.moveBeforeDue());
        QCOMPARE(s.toolkit.waits.value(0), 0.5);
        QCOMPARE(told.moves, QStringList{QStringLiteral("C 8887")});
        QCOMPARE(drawnPiece(b, 2, 1), QChar(u'c'));
        QCOMPARE(drawnPiece(b, 1, 1), kEmptySquare);
        // h1 (light) and g1 (dark), tinted as the last move's squares are.
        QCOMPARE(b.pixel(20 + 30, 20 + 30), qRgb(246, 238, 140));
        QCOMPARE(b.pixel(20 + 46 + 30, 20 + 30), qRgb(204, 196, 96));
        // Played once only.
        t.PlayDueMoveBefore();
        QCOMPARE(told.moves.size(), 1);

        // Again, at another pause.
        Preferences preferences;
        preferences.moveBeforePause = 0;
        t.setPreferences(preferences);
        s.toolkit.waits.clear();
        t.MoveBeforeClick();
        QCOMPARE(told.moves.size(), 2);
        QCOMPARE(s.toolkit.waits.value(0), 0.0);
        QCOMPARE(drawnPiece(b, 2, 1), QChar(u'c'));

        // The first move takes the marks away; then there is nothing to
        // play again.
        t.BoardMouseDown(centre(8), centre(1));
        QVERIFY(t.lineFinished());
        QVERIFY(b.pixel(20 + 30, 20 + 30) != qRgb(246, 238, 140));
        t.MoveBeforeClick();
        QCOMPARE(told.moves.size(), 2);
    }

    // A click that comes before the move before is played is judged on
    // the test's own position, and the move is not played after it.
    void clickBeforeTheMoveIsPlayed()
    {
        Session s(mateBook());
        writeManifest(s.dir.path(), kBlackWithMoveBefore);
        Trainer& t = *s.trainer;
        t.SetGame();
        t.BoardMouseDown(centre(8), centre(1));
        QVERIFY(t.lineFinished());
        QVERIFY(!t.moveBeforeDue());
    }

    // The preferences turn the board of the test on it at once.
    void preferenceTurnsTheBoardOnIt()
    {
        Session s(mateBook());
        s.sprites = syntheticSprites();
        writeManifest(s.dir.path(), {QStringLiteral("side=black")});
        Trainer& t = *s.trainer;
        t.SetGame();
        t.ActivateGame();
        Preferences preferences;
        preferences.boardSide = BoardSide::White;
        t.setPreferences(preferences);
        // The mirror, as the program always showed it.
        QCOMPARE(drawnPiece(t.boardSurface(), 7, 8), QChar(u'c'));
        QCOMPARE(drawnPiece(t.boardSurface(), 1, 2), QChar(u'r'));
        QVERIFY(s.lblTalk.caption().contains(
            QStringLiteral("Click the square where white will move to.")));
    }

    // The manifest's side fields are read back, and are no part of where
    // the test came from.
    void manifestFields()
    {
        ScratchDir dir;
        writeManifest(dir.path(),
                      QStringList{QString(), QStringLiteral("Anna"), QStringLiteral("Bob")} +
                          kBlackWithMoveBefore);
        const auto sides = readTestSides(dir.path());
        QCOMPARE(sides.size(), 1);
        const TestSide side = sides.value({1, 1});
        QVERIFY(side.black);
        QCOMPARE(side.moveBefore, QStringLiteral("8887"));
        QCOMPARE(side.boardBefore, mirroredBoard(true));
        QCOMPARE(readTestSources(dir.path()).value({1, 1}), QStringLiteral("Anna - Bob"));
        // A move before that cannot be played is none.
        QVERIFY(
            testSide({QStringLiteral("before=9187 ") + mirroredBoard(true)}).moveBefore.isEmpty());
    }

    // In the window: squares typed by their real names, the board's
    // squares named as drawn, the move before spoken, and Replay shown for
    // the test that has one only.
    void windowInRealNames()
    {
        WindowFixture w(mateBook(), Start::Later);
        writeManifest(w.dir.path(), kBlackWithMoveBefore);
        MainWindow& window = w.make();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(!w.trainer().moveBeforeDue());
        QVERIFY(window.cmdMoveBefore->isVisible());
        // Turned for black, the board shows its files and ranks unless the
        // player has chosen.
        QVERIFY(window.PicBoard->coordinatesShown());

        QAccessibleInterface* board = QAccessible::queryAccessibleInterface(window.PicBoard);
        QCOMPARE(board->child(0)->text(QAccessible::Name), QStringLiteral("h1, empty"));
        QCOMPARE(board->child(1)->text(QAccessible::Name), QStringLiteral("g1, white king"));
        QCOMPARE(board->child(BoardView::squareIndex(8, 2))->text(QAccessible::Name),
                 QStringLiteral("a2, black rook"));
        QTRY_VERIFY(window.narrator()->lastSpoken().endsWith(
            QStringLiteral("White: king g1, pawns f2 g2 h2. Black: king g8, rook a2. White played "
                           "Kg1.")));
        // Alt+L plays it again, with its pause, and says it again.
        const auto pauses = w.toolkit.waits.count(0.5);
        QTest::keyClick(&window, Qt::Key_L, Qt::AltModifier);
        QTRY_COMPARE(w.toolkit.waits.count(0.5), pauses + 1);
        QTRY_COMPARE(window.narrator()->lastSpoken(), QStringLiteral("White played Kg1."));
        // Asked of the board, answered of it as drawn.
        QTest::keyClick(&window, '/');
        for (const QChar c : QStringLiteral("a2")) QTest::keyClick(&window, c.toLatin1());
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY2(window.lblTalk->text().startsWith(QStringLiteral("a2: black rook.")),
                 qPrintable(window.lblTalk->text()));
        QTest::keyClick(&window, Qt::Key_F2);
        QVERIFY2(window.lblTalk->text().startsWith(QStringLiteral("Black to move and mate in 1.")),
                 qPrintable(window.lblTalk->text()));

        for (const QChar c : QStringLiteral("Ra1")) QTest::keyClick(&window, c.toLatin1());
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(w.trainer().lineFinished());
        QCOMPARE(w.trainer().destX(), std::int16_t(1));
        QCOMPARE(w.trainer().destY(), std::int16_t(1));

        // Test 2 is white's, with nothing before it.
        QTest::keyClick(&window, Qt::Key_Space);
        QCOMPARE(w.trainer().currentPuzzle(), std::int16_t(2));
        QVERIFY(!window.cmdMoveBefore->isVisible());
        QVERIFY(!window.PicBoard->coordinatesShown());
        QCOMPARE(board->child(0)->text(QAccessible::Name).left(4), QStringLiteral("a8, "));
    }
};

QTEST_MAIN(TestSides)
#include "tst_sides.moc"
