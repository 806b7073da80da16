// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Hostile puzzle files through the builder: the input is the whole of
// cmate.dat, built into a new Quorbase.mdb.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "store/builder.h"
#include "store/database.h"

using namespace quorvane;

namespace {

QTemporaryDir* scratch = nullptr;

void require(bool condition, const char* what)
{
    if (condition) return;
    fprintf(stderr, "rule broken: %s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    scratch = new QTemporaryDir;
    QDir::setCurrent(scratch->path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString source = QDir::current().filePath(QStringLiteral("cmate.dat"));
    const QString target = QDir::current().filePath(QStringLiteral("Quorbase.mdb"));
    {
        QFile file(source);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cmate.dat is written");
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QFile::remove(target);

    const qint64 records = static_cast<qint64>(size) / kRecordLength;
    Connection connection;
    connection.openOrCreate(target);
    RecordSet adoGamesRS;
    adoGamesRS.open(bookQuery(1), connection);
    const BuildReport report = BuildDatabase(source, adoGamesRS);
    require(report.ok(), "a readable file builds");
    require(report.stored + report.voided <= records, "no record is counted twice");
    require(report.stored <= kMaxStoredPuzzles, "at most 150 puzzles are stored");
    require(!report.shortRecordDropped || size % kRecordLength != 0,
            "only a file that ends part-way through a record has a short record");

    // Every stored row is in the table, numbered and marked as the builder
    // numbers and marks them.
    sqlite::Statement rows(connection.handle(),
                           "SELECT Book, Puzzle, Status, Board, Moves FROM Games ORDER BY rowid");
    int k = 0;
    while (rows.step()) {
        ++k;
        require(rows.value(0).toInt() == (k - 1) / 10 + 1, "book of the k-th row");
        // Blocks of ten run 2..10, 1; a last, shorter block ends with 1 too.
        const int puzzle = k == report.stored ? 1 : k % 10 + 1;
        require(rows.value(1).toInt() == puzzle, "puzzle of the k-th row");
        require(rows.value(2).toString() == QLatin1String("X"), "every new row is missed");
        require(rows.value(3).toString().size() == 64, "the board text is 64 characters");
        require(rows.value(4).toString().size() <= 255, "at most 255 characters of moves");
    }
    require(k == report.stored, "every stored row is in Games");
    return 0;
}
