// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The attempt history through the real main window: what start-up leaves
// alone, how each ending of a test is written with its mark, the thinking
// clock, a damaged history, the drill played to its end, and the
// statistics window (its chart drawn, its figures following the play, a
// double click choosing a book).

#include <QAccessible>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTableWidget>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include "app/classicbutton.h"
#include "app/collections/collections.h"
#include "app/flexgrid.h"
#include "app/mainwindow.h"
#include "app/statistics/statisticswindow.h"
#include "store/database.h"
#include "store/history.h"
#include "store/historyreader.h"
#include "support/fakes.h"
#include "support/testdb.h"
#include "support/window.h"
#include "training/trainer.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

const QString kDatabase = QStringLiteral("Quorbase.mdb");

// The window is made by the statistics library; this test compiles the
// class itself to look into it.
StatisticsWindow* statisticsOf(const MainWindow& window)
{
    return static_cast<StatisticsWindow*>(window.statisticsWindow());
}

// Clicks past a finished test to the next.
void nextTest(MainWindow& window)
{
    clickSquare(window, 4, 4);
}

// Two books of tests that end with white's mating move.
QVector<FixtureRow> twoBooks()
{
    return fullBooks(2, QStringLiteral("x"), QStringLiteral("1213 8685 1314"));
}

bool hasTable(const QString& path, const QString& table)
{
    return SqlFile(path).tables().contains(table);
}

// The attempts as "cycle book/test result wrong drill ended", oldest first.
QStringList attempts(const QString& path)
{
    if (!hasTable(path, QStringLiteral("Attempts"))) return {};
    QStringList rows;
    for (const QVariantList& row : SqlFile(path).rows(
             QStringLiteral("SELECT Cycle, Book, Puzzle, Result, Wrong, Drill, Ended FROM "
                            "Attempts ORDER BY Id")))
        rows << QStringLiteral("%1 %2/%3 %4 %5 %6 %7")
                    .arg(row[0].toInt())
                    .arg(row[1].toInt())
                    .arg(row[2].toInt())
                    .arg(row[3].toString())
                    .arg(row[4].toInt())
                    .arg(row[5].toInt())
                    .arg(row[6].toInt());
    return rows;
}

int lastTenths(const QString& path)
{
    const QVariant tenths =
        SqlFile(path).value(QStringLiteral("SELECT Tenths FROM Attempts ORDER BY Id DESC LIMIT 1"));
    return tenths.isValid() ? tenths.toInt() : -1;
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The clock moves only while a piece slides, so no attempt has thinking
// time and none counts as slow.
void slidesOnlyClock(WindowFixture& w)
{
    w.toolkit.tick = 0;
    Trainer& t = w.window->trainer();
    FakeToolkit& toolkit = w.toolkit;
    toolkit.onProcessEvents = [&t, &toolkit] {
        if (t.pieceInFlight()) toolkit.now += 0.01;
    };
}

void setActive(MainWindow& window, bool active)
{
    QEvent event(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &event);
}

}  // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void startUpWritesNothingAndASolveIsWrittenWithItsMark();
    void databaseSetUpAnewWritesNothingOfTheOneBefore();
    void endingsOfATest_data();
    void endingsOfATest();
    void clockStopsWhileInactiveAndWhilePiecesSlide();
    void damagedHistoryKeepsEveryMark();
    void leavingTheDrillOntoItsTestTrainsIt_data();
    void leavingTheDrillOntoItsTestTrainsIt();
    void switchWithStatisticsOpenToAnUnreadableHistory();
    void statisticsWindowAfterResetAndOnALongHistory();
    void drillToItsEnd();
    void runningCycleAndDueTestsInTheWindow();
    void statisticsWindowDrawsFollowsAndChoosesABook();
    void statisticsWindowShowsTheReviewsDue();
};

void TestHistory::startUpWritesNothingAndASolveIsWrittenWithItsMark()
{
    WindowFixture w(twoBooks(), Start::Later);
    const QByteArray before = digest(w.file());
    MainWindow& window = w.make();
    QVERIFY(w.exposed());
    QCOMPARE(digest(w.file()), before);

    w.toolkit.now += 2;  // thinking
    solve(window);
    QVERIFY(window.trainer().lineFinished());
    QCOMPARE(attempts(w.file()), QStringList{"1 1/1 clean 0 0 1"});
    QCOMPARE(storedStatus(w.file(), 1, 1), QStringLiteral(" "));
    QVERIFY(lastTenths(w.file()) > 0);

    // The next test's attempt is in the same cycle.
    nextTest(window);
    clickWrong(window);
    solve(window);
    QCOMPARE(attempts(w.file()), (QStringList{"1 1/1 clean 0 0 1", "1 1/2 missed 1 0 1"}));
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

void TestHistory::databaseSetUpAnewWritesNothingOfTheOneBefore()
{
    // A missed test is on the board of one database when the trainer is set
    // up on another (a switch of collection): the attempt belongs to the
    // first, and the second's start-up writes nothing.
    WindowFixture w(twoBooks());
    clickWrong(*w.window);
    QCOMPARE(attempts(w.file()), QStringList{"1 1/1 missed 1 0 0"});
    ScratchDir other;
    writeDatabase(other.file(kDatabase), twoBooks());
    const QByteArray before = digest(other.file(kDatabase));
    Trainer& t = w.window->trainer();
    t.closeDatabase();
    t.setConnectionString(connectionStringFor(other.file(kDatabase)));
    t.SetGame();
    t.ActivateGame();
    QCOMPARE(digest(other.file(kDatabase)), before);
    QCOMPARE(attempts(w.file()), QStringList{"1 1/1 missed 1 0 0"});
}

void TestHistory::endingsOfATest_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<int>("cycles");
    // A miss is written with its mark at once, as an unfinished attempt;
    // the mate finishes it.
    QTest::newRow("miss") << "miss" << QStringList{"1 1/1 missed 2 0 1"} << "X" << 1;
    QTest::newRow("Show") << "show" << QStringList{"1 1/1 shown 0 0 1"} << "X" << 1;
    QTest::newRow("grid") << "grid" << QStringList{"1 1/1 left 0 0 1"} << "x" << 1;
    QTest::newRow("miss, then grid") << "missgrid" << QStringList{"1 1/1 left 1 0 1"} << "X" << 1;
    QTest::newRow("Reset") << "reset" << QStringList{"1 1/1 left 0 0 1"} << "x" << 2;
    QTest::newRow("Exit") << "exit" << QStringList{"1 1/1 left 0 0 1"} << "x" << 1;
    QTest::newRow("window closed") << "close" << QStringList{"1 1/1 left 0 0 1"} << "x" << 1;
}

void TestHistory::endingsOfATest()
{
    QFETCH(QString, action);
    QFETCH(QStringList, rows);
    QFETCH(QString, mark);
    QFETCH(int, cycles);
    WindowFixture w(twoBooks());
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());

    if (action == u"miss") {
        clickWrong(window);
        QCOMPARE(attempts(w.file()), QStringList{"1 1/1 missed 1 0 0"});
        QCOMPARE(storedStatus(w.file(), 1, 1), QStringLiteral("X"));
        clickWrong(window);
        solve(window);
    } else if (action == u"show") {
        window.cmdShowMe->click();
        QCOMPARE(attempts(w.file()), QStringList{"1 1/1 shown 0 0 0"});
        solve(window);
    } else if (action.endsWith(u"grid")) {
        if (action == u"missgrid") clickWrong(window);
        window.MSFlexGrid1->setCurrentCell(2, 3);
        QTest::mouseClick(
            window.MSFlexGrid1->viewport(), Qt::LeftButton, {},
            window.MSFlexGrid1->visualRect(window.MSFlexGrid1->model()->index(2, 3)).center());
        QCOMPARE(int(window.trainer().currentBook()), 2);
    } else if (action == u"reset") {
        window.mnuReset->trigger();
    } else if (action == u"exit") {
        window.Exitx->trigger();
        QVERIFY(w.toolkit.ended);
    } else if (action == u"close") {
        window.close();
    }
    QVERIFY2(w.toolkit.fatalErrors.isEmpty(), qPrintable(w.toolkit.fatalErrors.join(u'\n')));
    QCOMPARE(attempts(w.file()), rows);
    QCOMPARE(storedStatus(w.file(), 1, 1), mark);
    const History history = readHistoryFile(w.file());
    QCOMPARE(history.cycles.size(), cycles);
    // Reset closes the running cycle; the next attempts belong to the next.
    QCOMPARE(history.cycles.front().finished.isValid(), cycles > 1);
    QVERIFY(!history.cycles.back().finished.isValid());
    if (action == u"reset") {
        solve(window);
        QCOMPARE(attempts(w.file()).last(), QStringLiteral("2 1/1 clean 0 0 1"));
        QCOMPARE(storedStatus(w.file(), 1, 1), QStringLiteral(" "));
    }
}

void TestHistory::clockStopsWhileInactiveAndWhilePiecesSlide()
{
    WindowFixture w(twoBooks());
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    FakeToolkit& toolkit = w.toolkit;
    setActive(window, true);
    toolkit.tick = 0.001;
    toolkit.now += 5;
    setActive(window, false);
    toolkit.now += 100;  // another window had the focus
    setActive(window, true);
    toolkit.now += 3;
    // Every slide takes a long time on this clock.
    toolkit.onProcessEvents = [&] {
        if (window.trainer().pieceInFlight()) toolkit.now += 10;
    };
    solve(window);
    toolkit.onProcessEvents = nullptr;
    QVERIFY(window.trainer().lineFinished());
    const int tenths = lastTenths(w.file());
    QVERIFY2(tenths >= 80 && tenths <= 82, qPrintable(QString::number(tenths)));
}

void TestHistory::damagedHistoryKeepsEveryMark()
{
    WindowFixture w(twoBooks(), Start::Later);
    SqlFile(w.file()).exec(QStringLiteral("CREATE TABLE Attempts (Id INTEGER, Book INTEGER);") +
                           QString::fromLatin1(kCreateCyclesTable));
    MainWindow& window = w.make();
    QVERIFY(w.exposed());
    Trainer& t = window.trainer();

    // A miss, a mate, a clean solve, the two readers and Reset: every mark
    // is written, the damage is told once, and the program goes on.
    clickWrong(window);
    QCOMPARE(storedStatus(w.file(), 1, 1), QStringLiteral("X"));
    solve(window);
    nextTest(window);
    solve(window);
    QCOMPARE(storedStatus(w.file(), 1, 2), QStringLiteral(" "));
    window.mnuStatistics->trigger();
    QVERIFY(statisticsOf(window));
    QVERIFY2(statisticsOf(window)->summaryLabel()->text().contains(
                 QStringLiteral("Attempts has no column Cycle")),
             qPrintable(statisticsOf(window)->summaryLabel()->text()));
    window.mnuDrill->trigger();
    QVERIFY(!t.drilling());
    nextTest(window);
    window.mnuReset->trigger();
    QCOMPARE(storedStatus(w.file(), 1, 1), QStringLiteral("x"));
    QCOMPARE(storedStatus(w.file(), 1, 2), QStringLiteral("x"));
    QVERIFY2(w.toolkit.fatalErrors.isEmpty(), qPrintable(w.toolkit.fatalErrors.join(u'\n')));
    QVERIFY(!w.toolkit.ended);
    const QStringList told = w.toolkit.messages.filter(QStringLiteral("could not be written"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].startsWith(QStringLiteral("Quorbase.mdb: ")) &&
                 told[0].contains(QStringLiteral("Attempts has no column Cycle")) &&
                 told[0].contains(QStringLiteral("marks are kept")),
             qPrintable(told[0]));
    // The drill said why it could not start, as a message, not an ending.
    QCOMPARE(w.toolkit.messages.filter(QStringLiteral("could not be read")).size(), 1);
}

void TestHistory::leavingTheDrillOntoItsTestTrainsIt_data()
{
    QTest::addColumn<bool>("throughStatistics");
    QTest::addColumn<bool>("miss");
    QTest::newRow("grid, solved") << false << false;
    QTest::newRow("grid, missed") << false << true;
    QTest::newRow("statistics, solved") << true << false;
    QTest::newRow("statistics, missed") << true << true;
}

void TestHistory::leavingTheDrillOntoItsTestTrainsIt()
{
    QFETCH(bool, throughStatistics);
    QFETCH(bool, miss);
    WindowFixture w(twoBooks());
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    Trainer& t = window.trainer();
    // Cycle 1 misses 1/2; after Reset every mark is new and the drill is on
    // 1/2, the test a click on book 1's row (or its line in the statistics
    // window) also goes to.
    solve(window);
    nextTest(window);
    clickWrong(window);
    solve(window);
    nextTest(window);
    window.mnuReset->trigger();
    window.mnuDrill->trigger();
    QVERIFY(t.drilling());
    QCOMPARE(int(t.currentPuzzle()), 2);

    if (throughStatistics) {
        window.mnuStatistics->trigger();
        QTableWidget* missed = statisticsOf(window)->missedTable();
        QCOMPARE(missed->rowCount(), 1);
        emit missed->cellDoubleClicked(0, 0);
    } else {
        clickBookRow(window, 1);
    }
    QVERIFY(!t.drilling());
    QCOMPARE(int(t.currentBook()), 1);
    QCOMPARE(int(t.currentPuzzle()), 2);
    if (miss) {
        clickWrong(window);
        QCOMPARE(storedStatus(w.file(), 1, 2), QStringLiteral("X"));
        QCOMPARE(attempts(w.file()).last(), QStringLiteral("2 1/2 missed 1 0 0"));
    } else {
        solve(window);
        QCOMPARE(storedStatus(w.file(), 1, 2), QStringLiteral(" "));
        QCOMPARE(attempts(w.file()).last(), QStringLiteral("2 1/2 clean 0 0 1"));
    }
    // The drill attempt that was left is a drill attempt.
    QCOMPARE(attempts(w.file()).at(attempts(w.file()).size() - 2),
             QStringLiteral("2 1/2 left 0 1 1"));
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

void TestHistory::drillToItsEnd()
{
    WindowFixture w(twoBooks());
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    Trainer& t = window.trainer();
    slidesOnlyClock(w);
    // The first cycle: 1/1 clean, 1/2 missed, 1/3 shown.
    solve(window);
    nextTest(window);
    clickWrong(window);
    solve(window);
    nextTest(window);
    window.cmdShowMe->click();
    solve(window);
    nextTest(window);
    QCOMPARE(int(t.currentPuzzle()), 4);
    const QStringList cycle = attempts(w.file());

    window.mnuDrill->trigger();
    QVERIFY(t.drilling());
    QCOMPARE(t.drillLeft(), 2);
    QCOMPARE(window.lblStatus->text(), QStringLiteral("Drill"));
    QCOMPARE(int(t.currentPuzzle()), 2);
    // 1/2 clean, 1/3 missed (to the back), 1/2 clean: gone; 1/3 twice.
    const int expected[] = {2, 3, 2, 3, 3};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(int(t.currentPuzzle()), expected[i]);
        if (i == 1) clickWrong(window);
        solve(window);
        nextTest(window);
    }
    QVERIFY(!t.drilling());
    QCOMPARE(w.toolkit.messages.last(),
             QStringLiteral("Drill done: every test was solved cleanly twice in a row."));
    // Back where the user was, the marks of the cycle untouched.
    QCOMPARE(int(t.currentBook()), 1);
    QCOMPARE(int(t.currentPuzzle()), 4);
    QCOMPARE(storedStatus(w.file(), 1, 2), QStringLiteral("X"));
    QCOMPARE(storedStatus(w.file(), 1, 3), QStringLiteral("X"));
    QCOMPARE(storedStatus(w.file(), 1, 4), QStringLiteral("x"));
    QStringList drill = attempts(w.file()).mid(cycle.size());
    QCOMPARE(drill, (QStringList{"1 1/4 left 0 0 1", "1 1/2 clean 0 1 1", "1 1/3 missed 1 1 1",
                                 "1 1/2 clean 0 1 1", "1 1/3 clean 0 1 1", "1 1/3 clean 0 1 1"}));
}

void TestHistory::runningCycleAndDueTestsInTheWindow()
{
    // 1/3 was solved cleanly twenty days ago: it is due for review.
    WindowFixture w(twoBooks(), Start::Later);
    {
        const FixtureRow row = twoBooks().at(2);
        SqlFile db(w.file());
        QVERIFY(db.exec(QString::fromLatin1(kCreateAttemptsTable)));
        QVERIFY(db.exec(QString::fromLatin1(kCreateCyclesTable)));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Cycles VALUES (1, ?, NULL)"),
                        {historyTime(QDateTime::currentDateTimeUtc().addDays(-21))}));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, "
                                       "Started, Tenths, Result, Wrong, Drill, Ended) VALUES (1, "
                                       "1, 3, ?, ?, 1200, 'clean', 0, 0, 1)"),
                        {puzzleKey(row.board, row.moves),
                         historyTime(QDateTime::currentDateTimeUtc().addDays(-20))}));
    }
    MainWindow& window = w.make();
    QVERIFY(w.exposed());
    slidesOnlyClock(w);
    // At the right of the menu bar, the time of the cycle so far, beside
    // every entry of the bar and over no control.
    QMenuBar* bar = window.menuBar();
    QCOMPARE(bar->cornerWidget(Qt::TopRightCorner), window.lblCycle);
    for (QAction* entry : bar->actions()) {
        const QRect place = bar->actionGeometry(entry);
        QVERIFY2(!place.isEmpty() && place.right() < window.lblCycle->geometry().left(),
                 qPrintable(entry->text()));
    }
    QCOMPARE(window.lblCycle->text(), QStringLiteral("Cycle 1: 0 of 20 done, 2:00"));
    w.toolkit.now += 65;
    solve(window);
    QCOMPARE(window.lblCycle->text(), QStringLiteral("Cycle 1: 1 of 20 done, 3:05"));
    QCOMPARE(window.lblCycle->accessibleName(),
             QStringLiteral("Cycle 1: 1 of 20 tests done, 3 minutes so far; no cycle before it "
                            "sets a target."));

    // The due test is shaded, and said so.
    QAccessibleTableInterface* grid =
        QAccessible::queryAccessibleInterface(window.MSFlexGrid1)->tableInterface();
    QVERIFY(grid);
    QCOMPARE(grid->cellAt(0, 2)->text(QAccessible::Name),
             QStringLiteral("Book 1, test 3: new, due for review"));
    QCOMPARE(grid->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("Book 1, test 4: new"));
    QVERIFY(window.MSFlexGrid1->item(1, 3)->background() !=
            window.MSFlexGrid1->item(1, 4)->background());

    // Reviewed, it is due no more.
    window.mnuReviewDue->trigger();
    QCOMPARE(int(window.trainer().currentPuzzle()), 3);
    solve(window);
    nextTest(window);
    QCOMPARE(grid->cellAt(0, 2)->text(QAccessible::Name), QStringLiteral("Book 1, test 3: new"));
    QCOMPARE(window.lblCycle->text(), QStringLiteral("Cycle 1: 1 of 20 done, 3:05"));
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

void TestHistory::statisticsWindowDrawsFollowsAndChoosesABook()
{
    WindowFixture w(twoBooks());
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    Trainer& t = window.trainer();
    // Cycle 1: 1/1 left for book 2, 2/2 missed. Cycle 2: 1/1 clean.
    clickBookRow(window, 2);
    QCOMPARE(int(t.currentBook()), 2);
    QCOMPARE(int(t.currentPuzzle()), 2);
    w.toolkit.now += 240;  // four minutes of thinking
    clickWrong(window);
    solve(window);
    window.mnuReset->trigger();
    w.toolkit.now += 90;
    solve(window);

    // A collection made from games names the game of each of its tests.
    QFile manifest(window.collectionFolder() + QStringLiteral("/manifest.tsv"));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(
        "2\t2\tgames.pgn\tgame 7\t2\t\tJane Doe\tJohn Roe\t?\t2023.01.10\tClub\t3\t"
        "12.\tKxd1\tmissed\n");
    manifest.close();

    window.mnuStatistics->trigger();
    StatisticsWindow* stats = statisticsOf(window);
    QVERIFY(stats);
    QVERIFY(QTest::qWaitForWindowExposed(stats));
    QCOMPARE(stats->cyclesTable()->rowCount(), 2);
    QCOMPARE(stats->cyclesTable()->item(0, 4)->text(), QStringLiteral("1"));
    QCOMPARE(stats->cyclesTable()->item(1, 4)->text(), QStringLiteral("1"));
    QCOMPARE(stats->cyclesTable()->item(1, 2)->text(), QStringLiteral("running"));
    QCOMPARE(stats->missedTable()->rowCount(), 1);

    // The chart is drawn: its bars in their colour, and more than a blank.
    const QImage image = stats->chartView()->grab().toImage();
    QSet<QRgb> colours;
    int barPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            colours.insert(pixel);
            if (pixel == qRgb(70, 110, 180)) ++barPixels;
        }
    }
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    QVERIFY2(barPixels > 100, qPrintable(QString::number(barPixels)));

    // A test ending while the window is open shows at once.
    nextTest(window);
    solve(window);
    QCOMPARE(stats->cyclesTable()->item(1, 4)->text(), QStringLiteral("2"));

    // A double click on the missed test goes to its book through the grid.
    QCOMPARE(int(t.currentBook()), 1);
    QTableWidget* missed = stats->missedTable();
    QCOMPARE(missed->item(0, 0)->text(), QStringLiteral("2"));
    QVERIFY(!missed->isColumnHidden(4));
    QCOMPARE(missed->item(0, 4)->text(),
             QStringLiteral("Jane Doe - John Roe, Club, 2023.01.10, round 3: 12. Kxd1, mate in 2 "
                            "missed"));
    emit missed->cellDoubleClicked(0, 1);
    QCOMPARE(int(t.currentBook()), 2);
    QCOMPARE(window.MSFlexGrid1->currentRow(), 2);
}

void TestHistory::switchWithStatisticsOpenToAnUnreadableHistory()
{
    WindowFixture w(twoBooks());
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    solve(window);
    window.mnuStatistics->trigger();
    StatisticsWindow* stats = statisticsOf(window);
    QCOMPARE(stats->cyclesTable()->rowCount(), 1);

    CollectionInfo other;
    other.name = QStringLiteral("other");
    other.folder = w.home.file(QStringLiteral("data/quorvane/other"));
    QVERIFY(QDir().mkpath(other.folder));
    writeDatabase(other.database(), twoBooks());
    SqlFile(other.database())
        .exec(QStringLiteral("CREATE TABLE Attempts (Id INTEGER, Book INTEGER);") +
              QString::fromLatin1(kCreateCyclesTable));
    window.openCollection(other);
    QCOMPARE(window.collectionFolder(), other.folder);
    QVERIFY(statisticsOf(window));
    QVERIFY2(stats->summaryLabel()->text().contains(QStringLiteral("Attempts has no column Cycle")),
             qPrintable(stats->summaryLabel()->text()));
    QCOMPARE(stats->cyclesTable()->rowCount(), 0);
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

namespace {

// Cycles 1 to `count`, the last one running with no attempt; each finished
// one missed test 2/7 after a minute and a half.
void writeManyCycles(const QString& path, int count)
{
    SqlFile db(path);
    db.exec(QString::fromLatin1(kCreateAttemptsTable));
    db.exec(QString::fromLatin1(kCreateCyclesTable));
    db.exec(QStringLiteral("BEGIN"));
    const QDateTime start(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC);
    for (int c = 1; c <= count; ++c) {
        db.exec(QStringLiteral("INSERT INTO Cycles VALUES (?, ?, ?)"),
                {c, historyTime(start.addDays(c)),
                 c < count ? QVariant(historyTime(start.addDays(c).addSecs(3600))) : QVariant()});
        if (c == count) break;
        db.exec(
            QStringLiteral(
                "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, "
                "Wrong, Drill, Ended) VALUES (?, 2, 7, 'k', ?, 900, 'missed', 1, 0, 1)"),
            {c, historyTime(start.addDays(c).addSecs(60))});
    }
    db.exec(QStringLiteral("COMMIT"));
}

// The texts of a value axis's labels, as it draws them.
QStringList labelsOf(const QValueAxis* axis)
{
    QStringList labels;
    const int count = axis->tickCount();
    for (int i = 0; i < count; ++i) {
        const double value = axis->min() + i * (axis->max() - axis->min()) / (count - 1);
        labels << QString::asprintf(qPrintable(axis->labelFormat()), value);
    }
    return labels;
}

}  // namespace

void TestHistory::statisticsWindowAfterResetAndOnALongHistory()
{
    {
        // One cycle of a minute and a half: nothing to compare it with.
        WindowFixture w(twoBooks());
        MainWindow& window = *w.window;
        QVERIFY(w.exposed());
        w.toolkit.now += 90;
        solve(window);
        window.mnuStatistics->trigger();
        StatisticsWindow* stats = statisticsOf(window);
        QVERIFY2(!stats->summaryLabel()->text().contains(QStringLiteral("cycle 0")),
                 qPrintable(stats->summaryLabel()->text()));
        const auto* minutes =
            qobject_cast<QValueAxis*>(stats->chartView()->chart()->axes(Qt::Vertical).first());
        QVERIFY(minutes);
        const QStringList labels = labelsOf(minutes);
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
    }

    WindowFixture w(twoBooks());
    writeManyCycles(w.file(), 650);
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    Trainer& t = window.trainer();
    window.mnuStatistics->trigger();
    StatisticsWindow* stats = statisticsOf(window);
    QCOMPARE(stats->cyclesTable()->rowCount(), 650);
    // The running cycle has no figures yet, neither clean share nor change.
    QCOMPARE(stats->cyclesTable()->item(649, 5)->text(), QStringLiteral("-"));
    QCOMPARE(stats->cyclesTable()->item(649, 8)->text(), QStringLiteral("-"));
    // The chart names each of the cycles it shows: the last ones.
    auto* cycles =
        qobject_cast<QBarCategoryAxis*>(stats->chartView()->chart()->axes(Qt::Horizontal).first());
    QVERIFY(cycles);
    QCOMPARE(cycles->count(), StatisticsWindow::kChartCycles);
    QCOMPARE(cycles->categories().last(), QStringLiteral("650"));
    QVERIFY(stats->chartView()->chart()->title().contains(QStringLiteral("of 650 cycles")));

    // Reset shows at once, with the cycle it started.
    window.mnuReset->trigger();
    QCOMPARE(stats->cyclesTable()->rowCount(), 651);
    QCOMPARE(stats->cyclesTable()->item(650, 2)->text(), QStringLiteral("running"));

    // A double click goes to the test itself, not its book's first open one.
    QTableWidget* missed = stats->missedTable();
    QCOMPARE(missed->rowCount(), 1);
    QCOMPARE(missed->item(0, 1)->text(), QStringLiteral("7"));
    QVERIFY(missed->isColumnHidden(4));  // no manifest: no game to name
    emit missed->cellDoubleClicked(0, 2);
    QCOMPARE(int(t.currentBook()), 2);
    QCOMPARE(int(t.currentPuzzle()), 7);
    QCOMPARE(window.MSFlexGrid1->currentRow(), 2);
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
}

// The counts and the chart of the reviews ahead, in figures and in words:
// a clean first solve is due in two days, a miss in one, an old miss today
// (overdue ones count today), and more than four weeks ahead off the chart.
void TestHistory::statisticsWindowShowsTheReviewsDue()
{
    ScratchDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const auto restore = qScopeGuard([&oldConfig] { qputenv("XDG_CONFIG_HOME", oldConfig); });
    const QDate today = QDate::currentDate();
    const auto attempt = [&today](int book, int puzzle, int daysAgo, const char* result) {
        Attempt a;
        a.cycle = 1;
        a.book = book;
        a.puzzle = puzzle;
        a.key = QStringLiteral("k");
        a.started = QDateTime(today.addDays(-daysAgo), QTime(9, 0), Qt::LocalTime).toUTC();
        a.result = QString::fromLatin1(result);
        a.ended = true;
        return a;
    };
    History history;
    history.attempts = {attempt(1, 1, 0, "clean"), attempt(1, 2, 0, "missed"),
                        attempt(1, 3, 6, "shown"), attempt(1, 4, 3, "missed"),
                        attempt(1, 4, 1, "missed")};
    StatisticsWindow stats([&history] { return history; }, {});
    QCOMPARE(stats.dueLabel()->text(), QStringLiteral("Reviews: 1 due today, 1 overdue, 146 new."));
    const auto bars = [&stats] {
        const auto* series =
            qobject_cast<QBarSeries*>(stats.dueChartView()->chart()->series().value(0));
        QList<qreal> values;
        if (series && !series->barSets().isEmpty())
            for (int i = 0; i < series->barSets()[0]->count(); ++i)
                values << series->barSets()[0]->at(i);
        return values;
    };
    QList<qreal> expected(StatisticsWindow::kDueDays, 0);
    expected[0] = 2;
    expected[1] = 1;
    expected[2] = 1;
    QCOMPARE(bars(), expected);
    QCOMPARE(
        stats.dueChartView()->accessibleDescription(),
        QStringLiteral("Tests due per day: today: 2, %1: 1, %2: 1.")
            .arg(today.addDays(1).toString(u"ddd d MMM"), today.addDays(2).toString(u"ddd d MMM")));

    // Solved cleanly far ahead of its day, again and again: off the chart.
    history.attempts.clear();
    for (int day = 200; day >= 0; day -= 20) history.attempts.append(attempt(2, 1, day, "clean"));
    stats.refresh();
    QCOMPARE(stats.dueLabel()->text(), QStringLiteral("Reviews: 0 due today, 0 overdue, 149 new."));
    QCOMPARE(bars(), QList<qreal>(StatisticsWindow::kDueDays, 0));
    QCOMPARE(stats.dueChartView()->accessibleDescription(),
             QStringLiteral("No test falls due in the next 4 weeks."));
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TestHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history.moc"
