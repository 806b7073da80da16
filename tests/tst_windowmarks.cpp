// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the main window keeps and shows of the user's marks. A test solved
// cleanly is stored as done when "Check Mate!" is shown: the same
// executable, started with --solve, is the program under test (the real
// window with the Qt toolkit), solves the first test through its board and
// is then killed, ended with Exit or closed; the next start opens on the
// next test. The grid's current cell marks the test on the board after an
// ignored grid click and after Reset.

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstdio>

#include "app/flexgrid.h"
#include "app/mainwindow.h"
#include "app/qttoolkit.h"
#include "support/testdb.h"
#include "support/window.h"
#include "training/trainer.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

const QString kDatabase = QStringLiteral("Quorbase.mdb");

void report(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// The program under test: opens the main window, says which test it opened
// on, and with "solve" solves it, says so, and ends the way asked: "kill"
// waits to be killed, "exit" chooses Exit, "close" closes the window.
int drive(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString ending = QString::fromLatin1(argv[2]);
    // The driver clicks as fast as it can, a new test's first click too.
    struct DriverToolkit : QtToolkit {
        double inputSettleSeconds() override { return 0; }
    } toolkit;
    MainWindow window(toolkit);
    toolkit.setMainWindow(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 3;
    report(QStringLiteral("opened %1 %2 %3")
               .arg(window.lblBook->text(), window.lblPuzzle->text(), window.lblStatus->text()));
    if (ending == u"look") return 0;
    solve(window);
    report(window.trainer().lineFinished() ? QStringLiteral("mate") : QStringLiteral("unsolved"));
    if (ending == u"exit") window.Exitx->trigger();
    // Closed from the event loop, as the close box would do it.
    if (ending == u"close") QTimer::singleShot(0, &window, &QWidget::close);
    return app.exec();
}

struct Run {
    QString output;
    int exitCode = -1;
};

// Starts the program with one ending; with "kill" it is killed with SIGKILL
// as soon as it shows check mate.
Run runProgram(const QString& folder, const QString& ending)
{
    QProcess program;
    program.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--solve"), ending});
    Run run;
    if (!program.waitForStarted(10000)) return run;
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (program.state() == QProcess::Running && clock.elapsed() < 30000) {
        program.waitForReadyRead(100);
        output += program.readAllStandardOutput();
        if (ending == u"kill" && output.contains("mate\n")) {
            program.kill();
            break;
        }
    }
    program.waitForFinished(10000);
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(10000);
    }
    output += program.readAllStandardOutput();
    run.output = QString::fromLatin1(output);
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return run;
}

// Book 1 with three tests that end with white's move; the first is open.
QVector<FixtureRow> threeTests()
{
    QVector<FixtureRow> rows = fullBooks(1, QStringLiteral("x"), QStringLiteral("1213 8685 1314"));
    rows.resize(3);
    return rows;
}

}  // namespace

class TestWindowMarks : public QObject {
    Q_OBJECT
private slots:
    void solvedTestOutlivesTheProgram_data();
    void solvedTestOutlivesTheProgram();
    void ignoredGridClickLeavesTheCellOnTheTest();
    void resetPutsTheCellOnTheFirstTest();
};

void TestWindowMarks::solvedTestOutlivesTheProgram_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("killed") << "kill" << -1;
    QTest::newRow("Exit") << "exit" << 0;
    QTest::newRow("window closed") << "close" << 0;
}

void TestWindowMarks::solvedTestOutlivesTheProgram()
{
    QFETCH(QString, ending);
    QFETCH(int, exitCode);
    ScratchDir dir;
    writeDatabase(dir.file(kDatabase), threeTests());

    const Run solved = runProgram(dir.path(), ending);
    QVERIFY2(solved.output.startsWith(QStringLiteral("opened 1 1 new\nmate\n")),
             qPrintable(solved.output));
    QCOMPARE(solved.exitCode, exitCode);
    QCOMPARE(storedStatus(dir.file(kDatabase), 1, 1), QStringLiteral(" "));
    QCOMPARE(storedStatus(dir.file(kDatabase), 1, 2), QStringLiteral("x"));

    const Run again = runProgram(dir.path(), QStringLiteral("look"));
    QCOMPARE(again.output, QStringLiteral("opened 1 2 new\n"));
}

void TestWindowMarks::ignoredGridClickLeavesTheCellOnTheTest()
{
    WindowFixture w(fullBooks(3, QStringLiteral("x")));
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    Trainer& t = window.trainer();
    FlexGrid* grid = window.MSFlexGrid1;

    // A click on book 3 while the user's piece slides is ignored.
    bool clicked = false;
    w.toolkit.onProcessEvents = [&] {
        if (clicked || !t.pieceInFlight()) return;
        clicked = true;
        const QRect cell = grid->visualRect(grid->model()->index(3, 5));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };
    const MoveEntry next = t.currentLine().peek();
    clickSquare(window, next.endX(), next.endY());
    w.toolkit.onProcessEvents = nullptr;

    QVERIFY(clicked);
    QCOMPARE(int(t.currentBook()), 1);
    QCOMPARE(int(t.currentPuzzle()), 1);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), 1);
}

void TestWindowMarks::resetPutsTheCellOnTheFirstTest()
{
    QVector<FixtureRow> rows = fullBooks(3, QStringLiteral("x"));
    for (FixtureRow& row : rows) {
        if (row.book == 1) row.status = QStringLiteral(" ");
        if (row.book == 2 && row.puzzle <= 4) row.status = QStringLiteral(" ");
    }
    WindowFixture w(rows);
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    FlexGrid* grid = window.MSFlexGrid1;
    QCOMPARE(grid->currentRow(), 2);
    QCOMPARE(grid->currentColumn(), 5);

    window.mnuReset->trigger();

    QCOMPARE(int(window.trainer().currentBook()), 1);
    QCOMPARE(int(window.trainer().currentPuzzle()), 1);
    QCOMPARE(grid->currentRow(), 1);
    QCOMPARE(grid->currentColumn(), 1);
}

int main(int argc, char* argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--solve") == 0) return drive(argc, argv);
    QApplication app(argc, argv);
    TestWindowMarks test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowmarks.moc"
