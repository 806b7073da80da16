// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Another program on the same Quorbase.mdb: the real main window stores a
// miss, a mate, a test left through the grid and a Reset while a second
// process holds a read or a write lock on the file for more than a second,
// and while quorvane-history exports a long history. Every one is stored
// and the program goes on. The second process is this executable, started
// with --hold.

#include <QApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <cstdio>

#include "app/mainwindow.h"
#include "store/history.h"
#include "store/historyreader.h"
#include "support/testdb.h"
#include "support/window.h"
#include "training/trainer.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// --- The second process ----------------------------------------------------------

// Holds a read transaction (a reader in the middle of its read) or a write
// transaction on the file for the given seconds, then lets go. Says "held"
// once it holds the lock.
int hold(const QString& kind, double seconds, const QString& path)
{
    const QString name = QUuid::createUuid().toString();
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) return 3;
        QSqlQuery q(db);
        const bool held =
            kind == u"write" ? q.exec(QStringLiteral("BEGIN IMMEDIATE"))
                             : q.exec(QStringLiteral("BEGIN")) &&
                                   q.exec(QStringLiteral("SELECT COUNT(*) FROM Games")) && q.next();
        if (!held) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return 4;
        }
        q.finish();
        std::puts("held");
        std::fflush(stdout);
        QThread::msleep(static_cast<unsigned long>(seconds * 1000));
        if (!q.exec(QStringLiteral("COMMIT"))) status = 5;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return status;
}

// Starts a holder and returns once it holds its lock.
std::unique_ptr<QProcess> startHolder(const QString& kind, const QString& path)
{
    auto holder = std::make_unique<QProcess>();
    holder->start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--hold"), kind, QStringLiteral("1.2"), path});
    while (holder->state() != QProcess::NotRunning && !holder->canReadLine())
        holder->waitForReadyRead(100);
    return holder;
}

// --- What the file holds -----------------------------------------------------------

QStringList attempts(const QString& path)
{
    return withConnection(path, [](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec(
            QStringLiteral("SELECT Cycle, Book, Puzzle, Result, Ended FROM Attempts ORDER BY Id"));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2/%3 %4 %5")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt())
                        .arg(q.value(3).toString())
                        .arg(q.value(4).toInt());
        return rows;
    });
}

// A history of `count` finished attempts in one running cycle.
void writeLongHistory(const QString& path, int count)
{
    withConnection(path, [count](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec(QString::fromLatin1(kCreateAttemptsTable));
        q.exec(QString::fromLatin1(kCreateCyclesTable));
        q.exec(QStringLiteral("INSERT INTO Cycles VALUES (1, '2026-01-01T00:00:00Z', NULL)"));
        db.transaction();
        q.prepare(QStringLiteral(
            "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, Wrong, "
            "Drill, Ended) VALUES (1, ?, ?, 'k', ?, 50, 'clean', 0, 0, 1)"));
        for (int i = 0; i < count; ++i) {
            q.addBindValue(i % 150 / 10 + 1);
            q.addBindValue(i % 10 + 1);
            q.addBindValue(QStringLiteral("2026-01-01T%1:%2:%3Z")
                               .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                               .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(i % 60, 2, 10, QLatin1Char('0')));
            q.exec();
        }
        db.commit();
        return 0;
    });
}

// Three books of tests that end with white's mating move.
QVector<FixtureRow> threeBooks()
{
    return fullBooks(3, QStringLiteral("x"), QStringLiteral("1213 8685 1314"));
}

}  // namespace

class TestSharedFile : public QObject {
    Q_OBJECT
private slots:
    void everyWriteKeptWhileAnotherProcessHoldsALock_data();
    void everyWriteKeptWhileAnotherProcessHoldsALock();
    void exportOfALongHistoryWhileTheWindowWrites();
};

void TestSharedFile::everyWriteKeptWhileAnotherProcessHoldsALock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a reader in the middle of its read") << QStringLiteral("read");
    QTest::newRow("another writer") << QStringLiteral("write");
}

void TestSharedFile::everyWriteKeptWhileAnotherProcessHoldsALock()
{
    QFETCH(QString, kind);
    WindowFixture w(threeBooks());
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    Trainer& t = window.trainer();
    // The file has a history already, as any file in use has.
    solve(window);
    clickSquare(window, 4, 4);

    // Whether the player was told that the answer waits.
    bool toldToWait = false;
    w.toolkit.onProcessEvents = [&] {
        if (t.writing() && window.lblTalk->text().contains(QStringLiteral("in use by another")))
            toldToWait = true;
    };
    const auto underLock = [&](const std::function<void()>& action) {
        const std::unique_ptr<QProcess> holder = startHolder(kind, w.file());
        QVERIFY2(holder->state() == QProcess::Running,
                 qPrintable(QString::fromLocal8Bit(holder->readAllStandardError())));
        action();
        QVERIFY2(w.toolkit.fatalErrors.isEmpty(), qPrintable(w.toolkit.fatalErrors.join(u'\n')));
        QVERIFY(!w.toolkit.ended);
        // It may have let go and ended while the window waited for it.
        QVERIFY(holder->state() == QProcess::NotRunning || holder->waitForFinished(10000));
        QCOMPARE(holder->exitCode(), 0);
    };

    underLock([&] { clickWrong(window); });
    QCOMPARE(storedStatus(w.file(), 1, 2), QStringLiteral("X"));
    QCOMPARE(attempts(w.file()).last(), QStringLiteral("1 1/2 missed 0"));

    underLock([&] { solve(window); });
    QVERIFY(t.LineFinished);
    QCOMPARE(attempts(w.file()).last(), QStringLiteral("1 1/2 missed 1"));

    clickSquare(window, 4, 4);
    QCOMPARE(int(t.CurrentPuzzle), 3);
    underLock([&] { clickBookRow(window, 2); });
    QCOMPARE(int(t.CurrentBook), 2);
    QCOMPARE(attempts(w.file()).last(), QStringLiteral("1 1/3 left 1"));

    underLock([&] { window.mnuReset->trigger(); });
    QCOMPARE(readHistoryFile(w.file()).cycles.size(), 2);
    QCOMPARE(attempts(w.file()).last(), QStringLiteral("1 2/2 left 1"));
    QCOMPARE(storedStatus(w.file(), 1, 2), QStringLiteral("x"));
    QCOMPARE(storedStatus(w.file(), 1, 1), QStringLiteral("x"));

    // A reader never holds up a write; another writer does, and the player
    // is told why.
    QCOMPARE(toldToWait, kind == u"write");
    if (kind != u"write") {
        w.toolkit.onProcessEvents = nullptr;
        return;
    }

    // Exit chosen while an answer waits: the answer is stored first, then
    // the program ends.
    bool exitChosen = false;
    w.toolkit.onProcessEvents = [&] {
        if (t.writing() && !exitChosen) {
            exitChosen = true;
            window.Exitx->trigger();
        }
    };
    const std::unique_ptr<QProcess> holder = startHolder(kind, w.file());
    clickWrong(window);
    QVERIFY(exitChosen);
    QCOMPARE(storedStatus(w.file(), 1, 1), QStringLiteral("X"));
    QTRY_VERIFY(w.toolkit.ended);
    QVERIFY(w.toolkit.fatalErrors.isEmpty());
    w.toolkit.onProcessEvents = nullptr;
    QVERIFY(holder->state() == QProcess::NotRunning || holder->waitForFinished(10000));
}

void TestSharedFile::exportOfALongHistoryWhileTheWindowWrites()
{
    WindowFixture w(threeBooks());
    writeLongHistory(w.file(), 20000);
    MainWindow& window = *w.window;
    QVERIFY(w.exposed());
    solve(window);
    clickSquare(window, 4, 4);

    QProcess tool;
    tool.setWorkingDirectory(w.dir.path());
    tool.start(QStringLiteral(QUORVANE_BINARY_DIR "/tools/quorvane-history"),
               {QStringLiteral("--csv")});
    QVERIFY(tool.waitForStarted());
    clickWrong(window);
    solve(window);
    clickSquare(window, 4, 4);
    clickBookRow(window, 3);
    QVERIFY2(w.toolkit.fatalErrors.isEmpty(), qPrintable(w.toolkit.fatalErrors.join(u'\n')));
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    QVERIFY(tool.readAllStandardOutput().count('\n') >= 20001);
    QCOMPARE(storedStatus(w.file(), 1, 1), QStringLiteral(" "));
    QCOMPARE(storedStatus(w.file(), 1, 2), QStringLiteral("X"));
    QCOMPARE(attempts(w.file()).mid(20000),
             (QStringList{"1 1/1 clean 1", "1 1/2 missed 1", "1 1/3 left 1"}));
}

int main(int argc, char* argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        return hold(QString::fromLocal8Bit(argv[2]), std::atof(argv[3]),
                    QString::fromLocal8Bit(argv[4]));
    }
    QApplication app(argc, argv);
    TestSharedFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharedfile.moc"
