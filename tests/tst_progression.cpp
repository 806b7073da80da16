// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Which test comes next: start-up, solved tests and books, Reset, the book
// buttons, the score grid and choosing a book from it.

#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>

#include "support/session.h"
#include "support/trainerinternals.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// Gives the whole content of the file, or an empty array when it cannot be opened. The file is
// closed when the local QFile goes out of scope.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


using Marks = QVector<std::tuple<int, int, QString>>;

// Takes the rows by value, so a caller can derive several sets from one base. Marks are applied in
// order, so a later one for the same test wins, and a mark that matches no row has no effect.
QVector<FixtureRow> withMarks(QVector<FixtureRow> rows, const Marks& marks)
{
    for (const auto& [book, puzzle, mark] : marks) {
        for (FixtureRow& row : rows) {
            if (row.book == book && row.puzzle == puzzle) row.status = mark;
        }
    }
    return rows;
}

// Both ends are included: solved(1, 1, 3) gives marks for tests 1, 2 and 3 of book 1. With from
// greater than to the result is empty.
Marks solved(int book, int from, int to)
{
    Marks marks;
    for (int p = from; p <= to; ++p) marks.append({book, p, QStringLiteral(" ")});
    return marks;
}

// The cast makes the result an int, the type of the literals it is compared with.
int countOf(const QString& text, const QString& piece) { return static_cast<int>(text.count(piece)); }

// Start of the text that an activation appends to lblTalk, so its presence, or the number of its
// copies, tells how often that happened.
const QString kFirstInstruction = QStringLiteral("Click the square where white will move to.");

}  // namespace

class TestProgression : public QObject {
    Q_OBJECT
private slots:
    void startsOnFirstOpenTest_data()
    {
        QTest::addColumn<Marks>("marks");
        QTest::addColumn<int>("book");
        QTest::addColumn<int>("puzzle");
        QTest::newRow("all new") << Marks{} << 1 << 1;
        QTest::newRow("1-3 solved") << solved(1, 1, 3) << 1 << 4;
        QTest::newRow("book 1 solved, book 2 1-4") << solved(1, 1, 10) + solved(2, 1, 4) << 2 << 5;
        QTest::newRow("missed counts as open") << Marks{{1, 1, QStringLiteral("X")}} << 1 << 1;
    }
    void startsOnFirstOpenTest()
    {
        QFETCH(Marks, marks);
        QFETCH(int, book);
        QFETCH(int, puzzle);
        Session s(withMarks(fullBooks(15, QStringLiteral("x")), marks));
        Trainer& t = *s.trainer;
        t.SetGame();
        QCOMPARE(t.currentBook(), book);
        QCOMPARE(t.currentPuzzle(), puzzle);
        QCOMPARE(t.gamesRecordSet().position(), puzzle - 1);
        QCOMPARE(t.gamesRecordSet().field(QStringLiteral("Puzzle")).toInt(), puzzle);
        QCOMPARE(t.gamesRecordSet().field(QStringLiteral("Book")).toInt(), book);
        QCOMPARE(s.lblBook.caption(), QString::number(book));
        QCOMPARE(s.lblPuzzle.caption(), QString::number(puzzle));
    }

    void checkForOpenPuzzleStopsAtTheTenth()
    {
        Session s(withMarks(fullBooks(2, QStringLiteral("x")), solved(1, 7, 10)));
        Trainer& t = *s.trainer;
        t.SetGame();
        for (int i = 1; i < 7; ++i) t.SetNextPuzzle();
        QCOMPARE(t.currentPuzzle(), std::int16_t(7));
        t.CheckForOpenPuzzle();
        QCOMPARE(t.currentPuzzle(), std::int16_t(10));
        QCOMPARE(t.gamesRecordSet().position(), 9);
        QVERIFY(!t.gamesRecordSet().eof());
    }

    void setNextPuzzleWrapsWithinTheBook()
    {
        Session s(fullBooks(2, QStringLiteral("x")));
        Trainer& t = *s.trainer;
        t.SetGame();
        for (int i = 1; i < 10; ++i) t.SetNextPuzzle();
        QCOMPARE(t.currentPuzzle(), std::int16_t(10));
        TrainerInternals::setMoveIndex(t, 4);
        t.SetNextPuzzle();
        QCOMPARE(t.currentBook(), std::int16_t(1));
        QCOMPARE(t.currentPuzzle(), std::int16_t(1));
        QCOMPARE(t.gamesRecordSet().position(), 0);
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
    }

    void allSolvedAtStartUpWritesNothingUntilReset()
    {
        // Setting the window up writes nothing, not even with every test
        // done: the player is told, and Reset starts over.
        Session s(fullBooks(15, QStringLiteral(" ")));
        const QString file = s.dir.file(QStringLiteral("Quorbase.mdb"));
        const QByteArray before = fileBytes(file);
        Trainer& t = *s.trainer;
        t.SetGame();
        QCOMPARE(s.toolkit.messages, QStringList{QStringLiteral("All Books Done!")});
        QCOMPARE(t.currentBook(), std::int16_t(1));
        QCOMPARE(fileBytes(file), before);
        QCOMPARE(s.stored(15, 10), QStringLiteral(" "));

        t.ResetCommand();
        QCOMPARE(t.currentBook(), std::int16_t(1));
        QCOMPARE(t.currentPuzzle(), std::int16_t(1));
        for (int book : {1, 8, 15}) {
            for (int puzzle : {1, 10}) QCOMPARE(s.stored(book, puzzle), QStringLiteral("x"));
        }
        QCOMPARE(s.grid.text(15, 10), QStringLiteral("x"));
        QCOMPARE(s.lblStatus.caption(), QStringLiteral("new"));
        QVERIFY(s.lblTalk.caption().contains(kFirstInstruction));
        QVERIFY(!t.resetInProgress());
    }

    void secondResetDuringTheWaitDoesNothing()
    {
        Session s(withMarks(fullBooks(3, QStringLiteral("x")), solved(1, 1, 4)));
        Trainer& t = *s.trainer;
        t.SetGame();
        int attempts = 0;
        s.toolkit.onProcessEvents = [&] {
            if (t.resetInProgress() && attempts < 3) {
                ++attempts;
                t.ResetCommand();
                t.Reset();
            }
        };
        t.ResetCommand();
        QCOMPARE(attempts, 3);
        QCOMPARE(countOf(s.lblTalk.caption(), kFirstInstruction), 1);
        QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
        QCOMPARE(t.currentPuzzle(), std::int16_t(1));
        QVERIFY(!t.resetInProgress());
    }

    void resetDrawsItsNoticeAndWaits()
    {
        Session s(fullBooks(1, QStringLiteral("x")));
        Trainer& t = *s.trainer;
        t.SetGame();
        bool sawNotice = false;
        bool textInsideBox = true;
        // A desktop with a large default font.
        const QFont desktopFont = QGuiApplication::font();
        QFont large = desktopFont;
        large.setPointSize(14);
        QGuiApplication::setFont(large);
        const auto restore = qScopeGuard([&] { QGuiApplication::setFont(desktopFont); });
        const QImage before = t.boardPainter().PicBoard.image();
        double waitStarted = -1, lastSeen = 0;
        s.toolkit.onProcessEvents = [&] {
            if (!t.resetInProgress()) return;
            const Surface& board = t.boardPainter().PicBoard;
            if (board.pixel(200, 110) == qRgb(0, 255, 255) && board.pixel(303, 163) == qRgb(0, 0, 0) &&
                board.pixel(120, 120) != qRgb(0, 255, 255)) {
                sawNotice = true;
                // Right of the shadow the board is as it was: the text stayed in its box.
                for (int x = 306; x < 360; ++x) {
                    for (int y = 110; y < 140; ++y) {
                        if (board.pixel(x, y) != (before.pixel(x, y) | 0xff000000u))
                            textInsideBox = false;
                    }
                }
            }
            if (!t.gamesRecordSet().isOpen() && waitStarted < 0) waitStarted = s.toolkit.now;
            if (!t.gamesRecordSet().isOpen()) lastSeen = s.toolkit.now;
        };
        t.ResetCommand();
        QVERIFY(sawNotice);
        QVERIFY(textInsideBox);
        QVERIFY2(lastSeen - waitStarted >= 2.0, "the two one-second waits ran with the table closed");
        QCOMPARE(s.toolkit.waits, (QVector<double>{1.0, 1.0}));
        QCOMPARE(s.toolkit.repaints, 1);
    }

    void activationsAppendTheInstructions()
    {
        Session s(fullBooks(1, QStringLiteral("x")));
        Trainer& t = *s.trainer;
        t.SetGame();
        // Replaces whatever start-up wrote, so that the final caption shows exactly what the
        // activations add, and that they keep the text already there.
        s.lblTalk.setCaption(QStringLiteral("kept\r"));
        for (int i = 0; i < 3; ++i) t.ActivateGame();
        const QString block = kFirstInstruction +
                              QStringLiteral("\r\rDo NOT click the piece that will move.\r\r"
                                             "<- Click on the Show button to see the answer.\r");
        QCOMPARE(s.lblTalk.caption(), QStringLiteral("kept\r") + block + block + block);
        // An activation also selects the cell of the current test, with the book as row and the
        // test as column, and gives the grid the focus once each time.
        QCOMPARE(s.grid.row(), 1);
        QCOMPARE(s.grid.col(), 1);
        QCOMPARE(s.grid.focusCalls, 3);
    }

    void bookButtonOnlyTells()
    {
        Session s(withMarks(fullBooks(2, QStringLiteral("x")), solved(1, 1, 2)));
        Trainer& t = *s.trainer;
        t.SetGame();
        t.BookButtonClick(3);
        QCOMPARE(s.toolkit.messages, QStringList{QStringLiteral("Checkmate book is loaded.")});
        QCOMPARE(t.currentBook(), std::int16_t(1));
        QCOMPARE(t.currentPuzzle(), std::int16_t(3));
    }

    void scoreGridShowsEveryMark()
    {
        QVector<FixtureRow> rows = withMarks(fullBooks(4, QStringLiteral("x")),
                                             Marks{{2, 3, QStringLiteral(" ")}, {4, 10, QStringLiteral("X")}});
        rows.removeIf([](const FixtureRow& r) { return r.book == 3 && r.puzzle > 6; });
        rows.append({0, 1, startingBoardText(), QStringLiteral("0"), QStringLiteral("X")});
        rows.append({16, 1, startingBoardText(), QStringLiteral("0"), QStringLiteral("X")});
        rows.append({1, 11, startingBoardText(), QStringLiteral("0"), QStringLiteral("X")});
        Session s(rows);
        s.trainer->SetGame();

        QCOMPARE(s.grid.rows(), 16);
        const QStringList header = {"On ", "1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "9 ", "10"};
        for (int c = 0; c <= 10; ++c) QCOMPARE(s.grid.text(0, c), header[c]);
        QCOMPARE(s.grid.text(1, 0), QStringLiteral(" 1"));
        QCOMPARE(s.grid.text(15, 0), QStringLiteral(" 15"));
        QCOMPARE(s.grid.text(1, 1), QStringLiteral("x"));
        QCOMPARE(s.grid.text(2, 3), QStringLiteral(" "));
        QCOMPARE(s.grid.text(4, 10), QStringLiteral("X"));
        QCOMPARE(s.grid.text(3, 7), QStringLiteral("0"));
        QCOMPARE(s.grid.text(9, 5), QStringLiteral("0"));
        QCOMPARE(s.grid.colWidth(0), 320);
        QCOMPARE(s.grid.colWidth(10), 180);
        QCOMPARE(s.grid.width, 142);
        QCOMPARE(s.grid.height, 224);
        QCOMPARE(s.trainer->scoreSheet().PuzzleMarks(1, 1), QStringLiteral("x"));
    }

    void missShowsInTheGridOnlyAfterARefill()
    {
        Session s(fullBooks(1, QStringLiteral("x")));
        Trainer& t = *s.trainer;
        t.SetGame();
        // SetXStatus records the miss but leaves the cell alone. The capital X appears only when
        // CheckForBookDone fills the grid again.
        t.SetXStatus();
        QCOMPARE(s.grid.text(1, 1), QStringLiteral("x"));
        t.CheckForBookDone();
        QCOMPARE(s.grid.text(1, 1), QStringLiteral("X"));
    }

    void gridClickChoosesABook_data()
    {
        QTest::addColumn<QVector<FixtureRow>>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("book");
        QTest::addColumn<int>("puzzle");
        const auto all = fullBooks(15, QStringLiteral("x"));
        QTest::newRow("all new: second test") << all << 3 << 3 << 2;
        QTest::newRow("second solved: third") << withMarks(all, solved(3, 2, 2)) << 3 << 3 << 3;
        QTest::newRow("book solved: first open book")
            << withMarks(all, solved(3, 1, 10) + solved(1, 1, 10) + solved(2, 1, 3)) << 3 << 2 << 4;
        QVector<FixtureRow> single = fullBooks(2, QStringLiteral("x"));
        single.append({3, 1, startingBoardText(), QStringLiteral("1213 0"), QStringLiteral("x")});
        QTest::newRow("single test") << single << 3 << 3 << 1;
        QTest::newRow("empty book ignored") << fullBooks(2, QStringLiteral("x")) << 5 << 1 << 1;
        QTest::newRow("header row ignored") << all << 0 << 1 << 1;
    }
    void gridClickChoosesABook()
    {
        QFETCH(QVector<FixtureRow>, rows);
        QFETCH(int, row);
        QFETCH(int, book);
        QFETCH(int, puzzle);
        Session s(rows);
        Trainer& t = *s.trainer;
        t.SetGame();
        TrainerInternals::setLineFinished(t, true);
        TrainerInternals::setMoveIndex(t, 2);
        const int focusBefore = s.grid.focusCalls;
        s.grid.setRow(row);
        s.grid.setCol(7);
        t.GridMouseDown();
        QCOMPARE(t.currentBook(), book);
        QCOMPARE(t.currentPuzzle(), puzzle);
        QCOMPARE(t.gamesRecordSet().field(QStringLiteral("book")).toInt(), book);
        QCOMPARE(t.gamesRecordSet().field(QStringLiteral("puzzle")).toInt(), puzzle);
        QCOMPARE(s.grid.row(), book);
        QCOMPARE(s.grid.col(), puzzle);
        QCOMPARE(s.grid.focusCalls, focusBefore);
        QCOMPARE(s.lblBook.caption(), QString::number(book));
        QCOMPARE(s.lblPuzzle.caption(), QString::number(puzzle));
        if (row != book) return;  // ignored clicks leave the test as it was
        QVERIFY(!t.lineFinished());
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
    }

    void gridClickOnASolvedBookGoesToTheFirstOpenBook()
    {
        Session s(withMarks(fullBooks(2, QStringLiteral(" ")), Marks{{1, 5, QStringLiteral("x")}}));
        Trainer& t = *s.trainer;
        t.SetGame();
        QCOMPARE(t.currentPuzzle(), std::int16_t(5));
        s.grid.setRow(2);
        t.GridMouseDown();
        QCOMPARE(t.currentBook(), std::int16_t(1));
        QCOMPARE(t.currentPuzzle(), std::int16_t(5));
        QVERIFY(s.toolkit.messages.isEmpty());
    }

    void smallCollectionMovesOnAfterItsLastBook()
    {
        // Books 1 to 4 only, everything solved but the last test of book 4.
        QVector<FixtureRow> rows = withMarks(fullBooks(4, QStringLiteral(" ")),
                                             Marks{{4, 10, QStringLiteral("x")}});
        rows.last().moves = QStringLiteral("1213 ");  // one move, then the end marker
        Session s(rows);
        Trainer& t = *s.trainer;
        t.SetGame();
        QCOMPARE(t.currentBook(), std::int16_t(4));
        QCOMPARE(t.currentPuzzle(), std::int16_t(10));
        QCOMPARE(s.grid.text(5, 1), QStringLiteral("0"));

        t.BoardMouseDown(squareCentre(3), squareCentre(8));
        QVERIFY(t.lineFinished());
        t.BoardMouseDown(0, 0);
        // The cycle that ends is summed up before the next one starts: only
        // the last test was done in it.
        QCOMPARE(s.toolkit.messages,
                 QStringList{
                     QStringLiteral("All Books Done!\n\nCycle 1: 1 test in 0:00, 100 % clean.\n"
                                    "No cycle before it to compare with.\n"
                                    "Due for review: 0 tests today, 1 more in the next 7 days.")});
        QCOMPARE(t.currentBook(), std::int16_t(1));
        QCOMPARE(t.currentPuzzle(), std::int16_t(1));
        QCOMPARE(s.stored(4, 10), QStringLiteral("x"));
    }

    void shortBookNeverRunsPastItsLastRow()
    {
        QVector<FixtureRow> rows = fullBooks(2, QStringLiteral("x"));
        rows.removeIf([](const FixtureRow& r) { return r.book == 1 && r.puzzle > 7; });
        rows = withMarks(rows, solved(1, 5, 7));
        Session s(rows);
        Trainer& t = *s.trainer;
        t.SetGame();
        for (int i = 1; i < 5; ++i) t.SetNextPuzzle();
        t.CheckForOpenPuzzle();
        QCOMPARE(t.currentPuzzle(), std::int16_t(7));
        QVERIFY(!t.gamesRecordSet().eof());
        QCOMPARE(t.gamesRecordSet().field(QStringLiteral("Puzzle")).toInt(), 7);
        t.SetNextPuzzle();
        QCOMPARE(t.currentPuzzle(), std::int16_t(1));
        QCOMPARE(t.gamesRecordSet().field(QStringLiteral("Puzzle")).toInt(), 1);
    }

    void numbersFollowTheRowsOfABookNumberedElsewhere()
    {
        // Book 1 holds tests 2 to 8 only, the first of them solved.
        QVector<FixtureRow> rows = fullBooks(2, QStringLiteral("x"));
        rows.removeIf(
            [](const FixtureRow& r) { return r.book == 1 && (r.puzzle < 2 || r.puzzle > 8); });
        rows = withMarks(rows, solved(1, 2, 2));
        Session s(rows);
        Trainer& t = *s.trainer;
        t.SetGame();
        t.ActivateGame();
        QCOMPARE(t.currentPuzzle(), std::int16_t(3));
        QCOMPARE(s.lblPuzzle.caption(), QStringLiteral("3"));
        QCOMPARE(t.gamesRecordSet().field(QStringLiteral("Puzzle")).toInt(), 3);
        QCOMPARE(s.grid.col(), 3);

        for (int i = 0; i < 5; ++i) t.SetNextPuzzle();
        QCOMPARE(t.currentPuzzle(), std::int16_t(8));
        // After the last row the book starts again at its first.
        t.SetNextPuzzle();
        QCOMPARE(t.currentPuzzle(), std::int16_t(2));
        QCOMPARE(t.gamesRecordSet().field(QStringLiteral("Puzzle")).toInt(), 2);
    }

    void twoPuzzlesUnderOneTestNumber_data()
    {
        QTest::addColumn<QString>("differs");
        QTest::addColumn<QString>("error");
        // Each row names the part in which the second puzzle differs and the error expected. An
        // empty error means that start-up has to succeed.
        QTest::newRow("two different boards")
            << "board" << "holds two different puzzles as book 1, test 2";
        QTest::newRow("one board, two lines")
            << "moves" << "holds two different puzzles as book 1, test 2";
        // The hidden Build button run twice adds copies: one puzzle.
        QTest::newRow("a copy of the same puzzle") << "" << "";
    }

    void twoPuzzlesUnderOneTestNumber()
    {
        QFETCH(QString, differs);
        QFETCH(QString, error);
        QVector<FixtureRow> rows = fullBooks(2, QStringLiteral("x"));
        FixtureRow second = rows[1];
        if (differs == QLatin1String("board")) second.board[0] = u'*';
        if (differs == QLatin1String("moves")) second.moves += QStringLiteral("a1");
        rows.append(second);
        Session s(rows);
        const QString path = s.dir.file(QStringLiteral("Quorbase.mdb"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        QString message;
        try {
            s.trainer->SetGame();
        } catch (const DatabaseError& failure) {
            message = failure.message();
        }
        if (error.isEmpty()) {
            QCOMPARE(message, QString());
            QCOMPARE(s.trainer->currentPuzzle(), std::int16_t(1));
            return;
        }
        QVERIFY2(message.contains(error), qPrintable(message));
        // The way out that keeps the marks is named.
        QVERIFY2(message.contains(QStringLiteral("quorvane-build --deduplicate")),
                 qPrintable(message));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void bookWithoutRowsIsNeverChosen()
    {
        // Book 1 has no rows at all: the start goes to the first book with an open test.
        QVector<FixtureRow> rows = fullBooks(3, QStringLiteral("x"));
        rows.removeIf([](const FixtureRow& r) { return r.book == 1; });
        Session s(rows);
        Trainer& t = *s.trainer;
        t.SetGame();
        QCOMPARE(t.currentBook(), std::int16_t(2));
        QCOMPARE(t.currentPuzzle(), std::int16_t(1));
        QVERIFY(s.toolkit.messages.isEmpty());
    }

    void commandsAreIgnoredWhileResetWaits()
    {
        Session s(fullBooks(2, QStringLiteral("x")));
        Trainer& t = *s.trainer;
        t.SetGame();
        bool tried = false;
        s.toolkit.onProcessEvents = [&] {
            if (!t.resetInProgress() || t.gamesRecordSet().isOpen() || tried) return;
            tried = true;
            t.BoardMouseDown(squareCentre(3), squareCentre(8));
            s.grid.setRow(2);
            t.GridMouseDown();
            t.ShowMeClick();
            t.BookButtonClick(3);
        };
        t.ResetCommand();
        QVERIFY(tried);
        QCOMPARE(t.currentBook(), std::int16_t(1));
        QCOMPARE(t.currentPuzzle(), std::int16_t(1));
        QCOMPARE(t.currentLine().MoveIndex, std::int16_t(0));
        QVERIFY(s.toolkit.messages.isEmpty());
        QCOMPARE(s.stored(1, 1), QStringLiteral("x"));
    }
};

// Supplies main with the application object that the font calls need. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestProgression)
#include "tst_progression.moc"
