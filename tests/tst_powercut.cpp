// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A mark the window shows is on the disk: a power cut at any moment after
// the write that stored it has returned cannot take it back, with the
// rollback journal (a file system that refuses the write-ahead log) as with
// the log. The power is cut, in play-back, after every step the file system
// saw from the write on to the close of the file (support/powercut.h); each
// time the machine "restarts" on what the disk kept, and the file must be
// sound and hold the mark. Before the write returned, the file must be
// sound and hold either mark.

#include <sqlite3.h>

#include <QTemporaryDir>
#include <QTest>

#include "support/powercut.h"
#include "support/session.h"
#include "support/trainerinternals.h"

using namespace quorvane;
using namespace quorvane::test;

namespace {

// What a restarted machine finds in the database at path: whether the file
// is sound, and the mark of (book, puzzle). The engine plays a journal or a
// log left behind as it opens the file.
struct Found {
    QString integrity;
    QString mark;
};

Found afterRestart(const QString& path, int book, int puzzle)
{
    Found found;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        found.integrity = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return found;
    }
    const auto text = [db](const QByteArray& sql) {
        sqlite3_stmt* statement = nullptr;
        QString value = QStringLiteral("(no row)");
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(db));
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            value = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        else if (rc != SQLITE_DONE)
            value = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        return value;
    };
    found.integrity = text("PRAGMA integrity_check");
    found.mark = text(QStringLiteral("SELECT Status FROM Games WHERE Book = %1 AND Puzzle = %2")
                          .arg(book)
                          .arg(puzzle)
                          .toUtf8());
    sqlite3_close(db);
    return found;
}

QString journalMode(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    QString mode;
    if (sqlite3_step(statement) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return mode;
}

}  // namespace

class PowerCutTest : public QObject {
    Q_OBJECT

private slots:
    void shownMarkSurvivesPowerCut_data()
    {
        QTest::addColumn<bool>("refuseLog");
        QTest::addColumn<QString>("journal");
        QTest::newRow("rollback journal") << true << QStringLiteral("delete");
        QTest::newRow("write-ahead log") << false << QStringLiteral("wal");
    }
    void shownMarkSurvivesPowerCut()
    {
        QFETCH(bool, refuseLog);
        QFETCH(QString, journal);
        Session s(fullBooks(2, QStringLiteral("x")));
        PowerCut cut(s.dir.path(), refuseLog);
        Trainer& t = *s.trainer;
        t.SetGame();
        const int book = t.currentBook();
        const int puzzle = t.currentPuzzle();
        const int before = cut.steps();
        // A miss, stored with its attempt, and shown.
        t.SetXStatus();
        QCOMPARE(s.lblStatus.caption(), QStringLiteral("Miss"));
        const int shown = cut.steps();
        QVERIFY(shown > before);
        QCOMPARE(journalMode(TrainerInternals::database(t).handle()), journal);
        // The training goes on: another test is chosen and missed (the one
        // left is stored as left), then the file is closed.
        t.ChooseTest(book, puzzle == 1 ? 2 : 1);
        QVERIFY(t.currentPuzzle() != puzzle);
        t.SetXStatus();
        t.closeDatabase();
        const int end = cut.steps();

        for (int step = before; step <= end; ++step) {
            QTemporaryDir restarted;
            cut.restore(step, restarted.path());
            const Found found =
                afterRestart(restarted.filePath(QStringLiteral("Quorbase.mdb")), book, puzzle);
            const QByteArray where = QByteArray("a cut after step ") + QByteArray::number(step) +
                                     " (the write returned after step " +
                                     QByteArray::number(shown) + ")";
            QVERIFY2(found.integrity == u"ok", where + ": " + found.integrity.toUtf8());
            if (step >= shown)
                QVERIFY2(found.mark == u"X", where + " found the mark '" + found.mark.toUtf8() +
                                                 "'");
            else
                QVERIFY2(found.mark == u"x" || found.mark == u"X", where);
        }
    }
};

QTEST_GUILESS_MAIN(PowerCutTest)
#include "tst_powercut.moc"
