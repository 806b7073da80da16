// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A damaged Quorbase.mdb: a sound puzzle database of fifteen books with
// bytes changed, then opened and trained on as at start-up. The input is a
// list of changes, three bytes each: where (two bytes, big-endian, wrapped
// to the file's length) and the byte put there; a last byte left over cuts
// the file to that many 256ths of its length (0 leaves it whole).
//
// The start-up must either open the file and train, or stop with the
// database's own message; it must never crash, and it must not change a
// byte of the file: only a command of the user writes. The sound file holds
// an attempt history too (two cycles, a few attempts), so damage reaches
// its tables and the writes that training makes to them.

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <random>

#include "fuzz/fuzzing.h"
#include "store/history.h"
#include "support/fakes.h"
#include "support/testdb.h"
#include "training/trainer.h"

using namespace quorvane;
using namespace quorvane::fuzzing;
using namespace quorvane::test;

namespace {

constexpr int kMaxSteps = 12;

QByteArray sound;  // the undamaged file

// Books 1 to 15 with marks of all three kinds and lines of both endings.
QVector<FixtureRow> soundRows()
{
    QVector<FixtureRow> rows = fullBooks(15, QStringLiteral("x"));
    for (FixtureRow& row : rows) {
        row.moves = row.puzzle % 2 ? QStringLiteral("1213 8685 1314") : QStringLiteral("1213 8685 0");
        if (row.book == 1 && row.puzzle <= 3) row.status = QStringLiteral(" ");
        if (row.puzzle == 7) row.status = QStringLiteral("X");
    }
    return rows;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    require(file.open(QIODevice::ReadOnly), "the database can be read back");
    return file.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const QString path = startInScratchFolder(argc, argv);
    writeDatabase(path, soundRows());
    sqlite3* db = nullptr;
    require(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                SQLITE_OK,
            "the sound database opens");
    const auto run = [db](const QString& sql) {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    bool made = run(QString::fromLatin1(kCreateAttemptsTable)) &&
                run(QString::fromLatin1(kCreateCyclesTable)) &&
                run(QStringLiteral("INSERT INTO Cycles VALUES (1, '2026-01-01T10:00:00Z', "
                                   "'2026-01-02T10:00:00Z'), (2, '2026-01-02T10:00:00Z', NULL)"));
    for (int i = 1; made && i <= 6; ++i)
        made = run(QStringLiteral("INSERT INTO Attempts (Cycle, Book, Puzzle, PuzzleKey, "
                                  "Started, Tenths, Result, Wrong, Drill, Ended) "
                                  "VALUES (%1, 1, %2, 'k', '2026-01-0%1T11:00:00Z', "
                                  "%3, '%4', %5, 0, 1)")
                       .arg(i <= 3 ? 1 : 2)
                       .arg(i)
                       .arg(100 * i)
                       .arg(i % 3 ? QStringLiteral("clean") : QStringLiteral("missed"))
                       .arg(i % 3 ? 0 : 1));
    sqlite3_close(db);
    require(made, "the sound database holds an attempt history");
    sound = readAll(path);
    QFile::remove(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray damaged = sound;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const int offset = ((data[i] << 8) | data[i + 1]) % damaged.size();
        damaged[offset] = static_cast<char>(data[i + 2]);
    }
    if (i < size && data[i] != 0)
        damaged.truncate(static_cast<qsizetype>(damaged.size()) * data[i] / 256);

    const QString path = QDir::current().filePath(QStringLiteral("Quorbase.mdb"));
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly), "the damaged database is written");
        file.write(damaged);
    }

    // One session for the whole run; each input is a new start-up of it.
    static Session session;
    session.renew();
    session.grid = FakeGrid();
    Trainer& t = session.t;
    FakeGrid& grid = session.grid;
    try {
        t.SetGame();
        t.ActivateGame();
    } catch (const DatabaseError& error) {
        require(error.message().contains(QLatin1String("Quorbase.mdb")),
                "the message names the database");
        require(readAll(path) == damaged, "a start-up that fails writes nothing");
        return 0;
    }
    require(readAll(path) == damaged, "the start-up writes nothing");
    require(t.currentBook() >= 1 && t.currentBook() <= 15, "training starts in a book");

    // Train on whatever opened, until the database gives up.
    std::minstd_rand rng(static_cast<unsigned>(size));
    try {
        for (int step = 0; step < kMaxSteps; ++step) {
            playStep(t, grid, rng, true);
            require(!t.busy(), "no command is left running");
            require(t.currentLine().MoveIndex >= 0 && t.currentLine().MoveIndex <= kMoveListSize,
                    "MoveIndex stays in the line");
        }
    } catch (const DatabaseError& error) {
        require(!error.message().isEmpty(), "a failure while training says what it is");
    }
    return 0;
}
