// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The store where its files are found in an unusual state: a journal that a
// stopped writer left behind (which quorvane-history must roll back to read
// the file), and a data folder whose path holds the characters that
// separate and quote the settings of a connection string.

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "store/database.h"
#include "store/history.h"
#include "support/testdb.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

void run(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QByteArray text = error;
        sqlite3_free(error);
        QFAIL(text.constData());
    }
}

}  // namespace

class StoreFaultsTest : public QObject {
    Q_OBJECT

private slots:
    // A writer stopped in the middle of a transaction that had already
    // written into the database leaves its journal "hot": the next reader
    // must play it back before the file means anything. quorvane-history
    // does, and shows the history as it was before that transaction.
    void historyReadsFileWithHotJournal()
    {
        QTemporaryDir dir;
        const QString written = dir.filePath(QStringLiteral("Quorbase.mdb"));
        writeDatabase(written, fullBooks(1, QStringLiteral("x")));
        const QString stopped = dir.filePath(QStringLiteral("stopped"));
        QVERIFY(QDir().mkpath(stopped));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(written).constData(), &db), SQLITE_OK);
        run(db, "PRAGMA journal_mode = DELETE");
        run(db, kCreateAttemptsTable);
        run(db, kCreateCyclesTable);
        run(db, "INSERT INTO Cycles (Cycle, Started) VALUES (1, '2026-01-05T10:00:00Z')");
        run(db,
            "INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, Started, Tenths, Result, Wrong, "
            "Drill, Ended) VALUES (1, 1, 1, 'k', '2026-01-05T10:00:00Z', 125, 'clean', 0, 0, 1)");
        // The transaction the writer never finished: its pages are in the
        // database already, the old ones in the journal.
        run(db, "BEGIN IMMEDIATE");
        run(db, "UPDATE Cycles SET Finished = '2026-01-06T10:00:00Z'");
        run(db, "INSERT INTO Cycles (Cycle, Started) VALUES (2, '2026-01-06T10:00:00Z')");
        QCOMPARE(sqlite3_db_cacheflush(db), SQLITE_OK);
        const QString journal = stopped + QStringLiteral("/Quorbase.mdb-journal");
        QVERIFY(QFile::copy(written, stopped + QStringLiteral("/Quorbase.mdb")));
        QVERIFY(QFile::copy(written + QStringLiteral("-journal"), journal));
        run(db, "ROLLBACK");
        sqlite3_close(db);

        for (int pass = 0; pass < 2; ++pass) {
            QProcess tool;
            tool.start(QStringLiteral(QUORVANE_BINARY_DIR "/tools/quorvane-history"), {stopped});
            QVERIFY(tool.waitForFinished(20000));
            QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
            const QStringList lines =
                QString::fromLocal8Bit(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 2);
            const QStringList cycle = lines[1].split(u' ', Qt::SkipEmptyParts);
            QCOMPARE(cycle.value(0), QStringLiteral("1"));
            QCOMPARE(cycle.value(2), QStringLiteral("running"));
            // Played back on the first pass; the second finds the file whole.
            QVERIFY(!QFile::exists(journal));
        }
    }

    // Whatever the path, its connection string names it whole, and opens it.
    void connectionStringKeepsAnyPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QStringLiteral("plain");
        QTest::newRow("semicolon") << QStringLiteral("a;b");
        QTest::newRow("settings inside") << QStringLiteral("x;Data Source=y;");
        QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
        QTest::newRow("single quote") << QStringLiteral("it's");
        QTest::newRow("spaces") << QStringLiteral(" two  spaces ");
        QTest::newRow("equals") << QStringLiteral("a=b");
        QTest::newRow("all of them") << QStringLiteral("\"; '=\"\";x");
    }
    void connectionStringKeepsAnyPath()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString path = dir.filePath(folder) + QStringLiteral("/Quorbase.mdb");
        QCOMPARE(dataSourceOf(connectionStringFor(path)), path);
        QVERIFY(QDir().mkpath(dir.filePath(folder)));
        writeDatabase(path, fullBooks(1, QStringLiteral("X")));
        Connection connection;
        connection.open(connectionStringFor(path));
        QCOMPARE(connection.fileName(), path);
        RecordSet marks;
        marks.open(QString::fromLatin1(kScoreQuery), connection);
        QCOMPARE(marks.rowCount(), 10);
        QCOMPARE(marks.field(QStringLiteral("Status")), QStringLiteral("X"));
    }

    // The connection strings the program has always read.
    void dataSourceOfKnownStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::newRow("the program's") << QString::fromLatin1(kConnectionString)
                                       << QStringLiteral("Quorbase.mdb");
        QTest::newRow("single quotes") << QStringLiteral("Data Source='a;b.mdb';")
                                       << QStringLiteral("a;b.mdb");
        QTest::newRow("any case, blanks") << QStringLiteral(" PROVIDER=x ; data source = f.mdb ")
                                          << QStringLiteral("f.mdb");
        QTest::newRow("none") << QStringLiteral("PROVIDER=x;") << QString();
        QTest::newRow("setting without value") << QStringLiteral("junk;Data Source=f.mdb")
                                               << QStringLiteral("f.mdb");
    }
    void dataSourceOfKnownStrings()
    {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QCOMPARE(dataSourceOf(text), source);
    }
};

QTEST_GUILESS_MAIN(StoreFaultsTest)
#include "tst_storefaults.moc"
