// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// No mark is lost when the program is killed. The same executable, started
// with --drive, is the program under test: the real main window with the Qt
// toolkit, driven through its widgets (board clicks, Show, score grid, Reset)
// by a seeded script. After every command it prints what the window then
// shows as recorded. The test kills it with SIGKILL at random moments and
// checks the file each time: every mark shown is stored, the file is sound,
// and the next start opens on the first open test.
//
// QUORVANE_KILLS sets the number of kills (12 unless set); the long run kills
// it a hundred times:
//   QUORVANE_KILLS=100 QT_QPA_PLATFORM=offscreen build/tests/tst_crashsafety

#include <QApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QUuid>
#include <cstdio>
#include <map>
#include <random>

#include "app/boardview.h"
#include "app/classicbutton.h"
#include "app/flexgrid.h"
#include "app/mainwindow.h"
#include "app/qttoolkit.h"
#include "support/testdb.h"
#include "training/trainer.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

using Test = std::pair<int, int>;  // book, puzzle
using Marks = std::map<Test, QString>;

// --- The driven program ---------------------------------------------------------

// One line of the protocol, on the pipe before the next command starts.
void report(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

int squareCentre(int n)
{
    return 20 + 46 * (n - 1) + 23;
}

int drive(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::minstd_rand rng(static_cast<unsigned>(std::atoi(argv[2])));
    // The driver clicks as fast as it can, a new test's first click too.
    struct DriverToolkit : QtToolkit {
        double inputSettleSeconds() override { return 0; }
    } toolkit;
    MainWindow window(toolkit);
    toolkit.setMainWindow(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 3;
    Trainer& t = window.trainer();
    FlexGrid* grid = window.MSFlexGrid1;
    report(QStringLiteral("started %1 %2").arg(window.lblBook->text(), window.lblPuzzle->text()));

    for (int step = 0; step < 400; ++step) {
        const Test current{t.currentBook(), t.currentPuzzle()};
        const bool leaving = t.lineFinished();
        const bool missedBefore = t.puzzleMissed() != 0;
        const unsigned pick = rng() % 100;
        QString command;
        if (pick < 55) {
            // The square the line asks for (any square once the line is over).
            const MoveEntry next = t.currentLine().peek();
            const int x = !leaving && next.isMove() ? next.endX() : 1 + int(rng() % 8);
            const int y = !leaving && next.isMove() ? next.endY() : 1 + int(rng() % 8);
            command = QStringLiteral("click");
            report(QStringLiteral("begin %1 %2 %3")
                       .arg(command)
                       .arg(current.first)
                       .arg(current.second));
            QTest::mouseClick(window.PicBoard, Qt::LeftButton, {},
                              QPoint(squareCentre(x), squareCentre(y)));
        } else if (pick < 75) {
            command = QStringLiteral("click");
            report(QStringLiteral("begin %1 %2 %3")
                       .arg(command)
                       .arg(current.first)
                       .arg(current.second));
            QTest::mouseClick(
                window.PicBoard, Qt::LeftButton, {},
                QPoint(squareCentre(1 + int(rng() % 8)), squareCentre(1 + int(rng() % 8))));
        } else if (pick < 87) {
            command = QStringLiteral("show");
            report(QStringLiteral("begin %1 %2 %3")
                       .arg(command)
                       .arg(current.first)
                       .arg(current.second));
            window.cmdShowMe->click();
        } else if (pick < 97) {
            command = QStringLiteral("grid");
            report(QStringLiteral("begin %1 %2 %3")
                       .arg(command)
                       .arg(current.first)
                       .arg(current.second));
            const int row = 1 + int(rng() % 15);
            const QRect cell = grid->visualRect(grid->model()->index(row, 1 + int(rng() % 10)));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            command = QStringLiteral("reset");
            report(QStringLiteral("begin %1 %2 %3")
                       .arg(command)
                       .arg(current.first)
                       .arg(current.second));
            window.mnuReset->trigger();
        }

        // What the window shows now as stored.
        if (command == QLatin1String("reset")) report(QStringLiteral("recorded all x"));
        if (command == QLatin1String("click") && leaving && !missedBefore &&
            grid->model()->index(current.first, current.second).data().toString() == u" ")
            report(QStringLiteral("recorded %1 %2 done").arg(current.first).arg(current.second));
        // A clean solve is stored as done with "Check Mate!".
        if (command == QLatin1String("click") && !leaving && t.lineFinished() && !t.puzzleMissed())
            report(QStringLiteral("recorded %1 %2 done").arg(current.first).arg(current.second));
        // "Check Mate!" shows an attempt as ended.
        if (command == QLatin1String("click") && !leaving && t.lineFinished())
            report(QStringLiteral("ended %1 %2").arg(current.first).arg(current.second));
        if (window.lblStatus->text() == u"Miss")
            report(QStringLiteral("recorded %1 %2 X")
                       .arg(window.lblBook->text(), window.lblPuzzle->text()));
        report(QStringLiteral("end"));
    }
    return 0;
}

// --- The test side ------------------------------------------------------------------

// Kills of the short run that the test command makes.
constexpr int kDefaultKills = 12;

QString markName(const QString& word)
{
    return word == u"done" ? QStringLiteral(" ") : word;
}

Marks storedMarks(const QString& path)
{
    Marks marks;
    for (const QVariantList& row :
         SqlFile(path).rows(QStringLiteral("SELECT Book, Puzzle, Status FROM Games")))
        marks[{row[0].toInt(), row[1].toInt()}] = row[2].toString();
    return marks;
}

// Per test, the finished attempts that reached check mate, and the results
// of the running cycle's attempts (whether finished or not).
struct StoredAttempts {
    std::map<Test, int> mated;
    std::map<Test, QStringList> running;
    int cycles = 0;
};

StoredAttempts storedAttempts(const QString& path)
{
    StoredAttempts stored;
    SqlFile db(path);
    if (!db.tables().contains(QStringLiteral("Attempts"))) return stored;
    const QVector<QVariantList> cycles =
        db.rows(QStringLiteral("SELECT COUNT(*), MAX(Cycle) FROM Cycles"));
    const int running = cycles.isEmpty() ? 0 : cycles[0][1].toInt();
    stored.cycles = cycles.isEmpty() ? 0 : cycles[0][0].toInt();
    for (const QVariantList& row : db.rows(QStringLiteral(
             "SELECT Book, Puzzle, Cycle, Result, Ended FROM Attempts WHERE Drill = 0"))) {
        const Test test{row[0].toInt(), row[1].toInt()};
        const QString result = row[3].toString();
        if (row[4].toInt() == 1 && result != u"left") ++stored.mated[test];
        if (row[2].toInt() == running) stored.running[test] << result;
    }
    return stored;
}

QString integrity(const QString& path)
{
    const QVariant answer = SqlFile(path).value(QStringLiteral("PRAGMA integrity_check"));
    return answer.isValid() ? answer.toString() : QStringLiteral("no answer");
}

// The test the progression opens on: the first one, book by book, that is
// not done.
Test firstOpen(const Marks& marks)
{
    for (const auto& [test, mark] : marks) {
        if (mark != u" ") return test;
    }
    return {1, 1};
}

// Books 1 to 15; odd tests end with white's move (check mate, then the next
// click marks them done), even ones with black's reply. Book 1 starts with
// three tests done, so the first start skips them.
QVector<FixtureRow> fixture()
{
    QVector<FixtureRow> rows = fullBooks(15, QStringLiteral("x"));
    for (FixtureRow& row : rows) {
        row.moves =
            row.puzzle % 2 ? QStringLiteral("1213 8685 1314") : QStringLiteral("1213 8685 0");
        if (row.book == 1 && row.puzzle <= 3) row.status = QStringLiteral(" ");
    }
    return rows;
}

}  // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void killedAtRandomLosesNoMark();
};

void TestCrashSafety::killedAtRandomLosesNoMark()
{
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Quorbase.mdb"));
    writeDatabase(path, fixture());
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    std::minstd_rand rng(seed);

    int rounds = kDefaultKills;
    if (qEnvironmentVariableIsSet("QUORVANE_KILLS")) {
        bool number = false;
        rounds = qEnvironmentVariableIntValue("QUORVANE_KILLS", &number);
        QVERIFY2(number && rounds > 0, "QUORVANE_KILLS is a number of kills");
    }
    int recordedSeen = 0;
    std::map<Test, int> matedShown;
    QElapsedTimer runTime;
    runTime.start();
    for (int round = 0; round < rounds; ++round) {
        const Marks before = storedMarks(path);
        QProcess program;
        program.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--drive"), QString::number(rng())});
        QVERIFY2(program.waitForStarted(10000), "the program starts");

        // Let it work for a while after its start, then kill it.
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        while (!output.contains("started") && clock.elapsed() < 20000 &&
               program.state() == QProcess::Running) {
            program.waitForReadyRead(100);
            output += program.readAllStandardOutput();
        }
        QVERIFY2(output.contains("started"), program.readAllStandardError().constData());
        const int workFor = 100 + int(rng() % 2400);
        clock.restart();
        while (clock.elapsed() < workFor && program.state() == QProcess::Running)
            program.waitForFinished(workFor - int(clock.elapsed()));
        program.kill();
        program.waitForFinished(10000);
        output += program.readAllStandardOutput();

        // Replay what the program showed as recorded.
        const QStringList lines = QString::fromLatin1(output).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 1 && lines[0].startsWith(u"started "));
        const QStringList started = lines[0].split(u' ');
        const Test opened = firstOpen(before);
        QCOMPARE(started.value(1).toInt(), opened.first);
        QCOMPARE(started.value(2).toInt(), opened.second);

        Marks expected = before;
        QString inFlight;  // the command still running when the kill came
        Test inFlightTest;
        for (const QString& line : lines.mid(1)) {
            const QStringList words = line.split(u' ');
            if (words[0] == u"begin") {
                inFlight = words[1];
                inFlightTest = {words[2].toInt(), words[3].toInt()};
            } else if (words[0] == u"end") {
                inFlight.clear();
            } else if (words[0] == u"ended") {
                ++matedShown[{words[1].toInt(), words[2].toInt()}];
            } else if (words[0] == u"recorded") {
                ++recordedSeen;
                if (words[1] == u"all") {
                    for (auto& [test, mark] : expected) mark = QStringLiteral("x");
                } else {
                    expected[{words[1].toInt(), words[2].toInt()}] = markName(words[3]);
                }
            }
        }

        QCOMPARE(integrity(path), QStringLiteral("ok"));
        const Marks stored = storedMarks(path);
        QCOMPARE(stored.size(), expected.size());
        for (const auto& [test, mark] : expected) {
            const QString now = stored.at(test);
            if (now == mark) continue;
            // A command cut short may have stored a mark it had no time to
            // show: a miss or a done mark of its own test, or a Reset's "x".
            const bool ownTest = (inFlight == u"click" || inFlight == u"show") &&
                                 test == inFlightTest && (now == u"X" || now == u" ");
            const bool resetting = inFlight == u"reset" && now == u"x";
            QVERIFY2(
                ownTest || resetting,
                qPrintable(
                    QStringLiteral(
                        "book %1 test %2: shown as \"%3\", stored \"%4\" (kill during %5)")
                        .arg(test.first)
                        .arg(test.second)
                        .arg(mark, now, inFlight.isEmpty() ? QStringLiteral("a wait") : inFlight)));
        }
        // Every attempt shown as ended is in the file; every mark of the
        // running cycle has its attempt (the first cycle keeps the fixture's
        // done marks, which no attempt earned).
        const StoredAttempts attempts = storedAttempts(path);
        for (const auto& [test, count] : matedShown) {
            const auto found = attempts.mated.find(test);
            QVERIFY2(found != attempts.mated.end() && found->second >= count,
                     qPrintable(QStringLiteral("book %1 test %2: %3 mates shown, %4 stored")
                                    .arg(test.first)
                                    .arg(test.second)
                                    .arg(count)
                                    .arg(found == attempts.mated.end() ? 0 : found->second)));
        }
        for (const auto& [test, mark] : stored) {
            if (mark == u"x") continue;
            const bool fixtureMark =
                attempts.cycles <= 1 && test.first == 1 && test.second <= 3 && mark == u" ";
            const QStringList results = attempts.running.count(test) ? attempts.running.at(test)
                                                                     : QStringList();
            const bool earned = mark == u" " ? results.contains(QStringLiteral("clean"))
                                             : results.contains(QStringLiteral("missed")) ||
                                                   results.contains(QStringLiteral("shown")) ||
                                                   results.contains(QStringLiteral("left"));
            QVERIFY2(fixtureMark || earned,
                     qPrintable(QStringLiteral("book %1 test %2: mark \"%3\" without its attempt "
                                               "(results %4)")
                                    .arg(test.first)
                                    .arg(test.second)
                                    .arg(mark, results.join(u','))));
        }
    }
    // The script must have recorded something for the check to mean anything.
    QVERIFY(recordedSeen > 0);
    QVERIFY(!matedShown.empty());
    int mates = 0;
    for (const auto& [test, count] : matedShown) mates += count;
    qInfo("%d kills, %d marks shown as recorded, %d attempts shown as ended, %.1f s", rounds,
          recordedSeen, mates, runTime.elapsed() / 1000.0);
}

int main(int argc, char* argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--drive") == 0) return drive(argc, argv);
    QCoreApplication app(argc, argv);
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashsafety.moc"
