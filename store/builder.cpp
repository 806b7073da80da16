// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/builder.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "position/formats.h"
#include "store/database.h"

namespace quorvane {

namespace {

constexpr int kBoardStart = 395;  // position 396, counted from 0
constexpr int kBoardLength = 64;
constexpr int kStoredMovesLength = 255;

enum class Read { Whole, Short, End };

// Reads record number `number` (counted from 1) of the puzzle file, each
// byte one Latin-1 character.
Read readRecord(QFile& file, qint64 number, QString& record)
{
    if (!file.seek(kRecordLength * (number - 1))) return Read::End;
    const QByteArray bytes = file.read(kRecordLength);
    if (bytes.isEmpty()) return Read::End;
    if (bytes.size() < kRecordLength) return Read::Short;
    record = QString::fromLatin1(bytes);
    return Read::Whole;
}

void removeBuildingFile(const QString& building)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(building + QLatin1String(suffix));
}

// Makes a rename in the folder durable.
bool syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

BuildReport BuildDatabaseFile(const QString& puzzlePath, const QString& target, bool marksNew)
{
    const QFileInfo targetInfo(target);
    const QString building = targetInfo.absoluteFilePath() + QLatin1String(kBuildingSuffix);
    const QString name = targetInfo.fileName();
    removeBuildingFile(building);

    BuildReport report;
    try {
        Connection connection;
        connection.openOrCreate(building);
        {
            QSqlDatabase db = connection.database();
            // The file is of no use before it is renamed, so its rows need
            // not each be durable: one transaction, made durable at commit.
            if (!db.transaction())
                throw DatabaseError(QStringLiteral("%1 could not be built: %2")
                                        .arg(name, db.lastError().text())
                                        .toStdString());
            RecordSet adoGamesRS;
            adoGamesRS.open(bookQuery(1), connection);
            report = BuildDatabase(puzzlePath, adoGamesRS);
            if (!report.ok()) {
                db.rollback();
            } else {
                if (marksNew) connection.execute(QString::fromLatin1(kResetStatement));
                if (!db.commit())
                    throw DatabaseError(QStringLiteral("%1 could not be built: %2")
                                            .arg(name, db.lastError().text())
                                            .toStdString());
            }
        }
    } catch (...) {
        removeBuildingFile(building);
        throw;
    }
    if (!report.ok()) {
        removeBuildingFile(building);
        return report;
    }

    if (std::rename(QFile::encodeName(building).constData(),
                    QFile::encodeName(targetInfo.absoluteFilePath()).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        removeBuildingFile(building);
        throw DatabaseError(
            QStringLiteral("%1 could not be put in place: %2").arg(name, why).toStdString());
    }
    if (!syncFolder(targetInfo.absolutePath()))
        throw DatabaseError(QStringLiteral("%1 was built, but its folder could not be synced: %2")
                                .arg(name, QString::fromLocal8Bit(std::strerror(errno)))
                                .toStdString());
    return report;
}

BuildReport BuildDatabase(const QString& path, RecordSet& adoGamesRS)
{
    BuildReport report;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (!info.exists()) {
        report.error = QStringLiteral("%1 was not found in %2.").arg(name, folder);
        return report;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.error =
            QStringLiteral("%1 in %2 could not be read: %3").arg(name, folder, file.errorString());
        return report;
    }

    // Goes through the records the builder takes, calling store(record) for
    // each one that is stored; the counts land in `walked`.
    const auto walk = [&file](BuildReport& walked, const auto& store) {
        qint64 CurrentPuzzle = 1;  // the number of the next record to read
        QString MovesText;
        for (;;) {
            const Read read = readRecord(file, CurrentPuzzle, MovesText);
            // The file may end before record 302 (or in a run of void
            // records after it): stop there rather than read on for ever.
            if (read == Read::End) break;
            if (read == Read::Short) {
                walked.shortRecordDropped = true;
                break;
            }
            if (MovesText.startsWith(QLatin1String("XXX"))) {
                ++walked.voided;
                ++CurrentPuzzle;
                continue;
            }
            ++CurrentPuzzle;

            // Books beyond 15 could never be shown, so the 150th puzzle is
            // the last.
            if (walked.stored == kMaxStoredPuzzles) {
                walked.stoppedAt150 = true;
                break;
            }
            store(MovesText);
            ++walked.stored;
            if (CurrentPuzzle > kLastRecordRead) break;
        }
    };

    // How many puzzles the file gives, so the last block of the collection
    // is known before it is numbered.
    BuildReport counted;
    walk(counted, [](const QString&) {});

    // Databases have always been numbered this way: the book is taken before
    // the counter is raised, so each block of ten runs 2, 3, ..., 10, 1, and
    // the tenth record of a block is its book's first puzzle. A last block
    // of fewer than ten ends the same way: its last record is puzzle 1, so
    // its puzzles are 1 to k like those of any book.
    int CurrentBook = 1;
    int PuzzleCounter = 1;
    walk(report, [&](const QString& MovesText) {
        const QString board = MovesText.mid(kBoardStart, kBoardLength);
        const QString moves = trimBlanks(MovesText.left(kStoredMovesLength));
        const bool lastPuzzle = report.stored + 1 == counted.stored;

        adoGamesRS.addNew();
        adoGamesRS.setField(QStringLiteral("Book"), CurrentBook);
        report.books = CurrentBook;
        ++PuzzleCounter;
        if (PuzzleCounter > 10) {
            PuzzleCounter = 1;
            ++CurrentBook;
        }
        adoGamesRS.setField(QStringLiteral("Puzzle"), lastPuzzle ? 1 : PuzzleCounter);
        adoGamesRS.setField(QStringLiteral("board"), board);
        adoGamesRS.setField(QStringLiteral("moves"), moves);
        adoGamesRS.setField(QStringLiteral("status"), QString::fromLatin1(kMarkMissed));
        adoGamesRS.update();
    });
    return report;
}

QString describe(const BuildReport& report)
{
    if (!report.ok()) return report.error;
    QString line =
        QStringLiteral("Added %1 %2 to Games in %3 %4; %5 void %6 skipped.")
            .arg(report.stored)
            .arg(report.stored == 1 ? QStringLiteral("puzzle") : QStringLiteral("puzzles"))
            .arg(report.books)
            .arg(report.books == 1 ? QStringLiteral("book") : QStringLiteral("books"))
            .arg(report.voided)
            .arg(report.voided == 1 ? QStringLiteral("record") : QStringLiteral("records"));
    if (report.stoppedAt150)
        line += QStringLiteral(
            " Stopped after the 150th puzzle: more records followed, but "
            "books beyond 15 cannot be shown.");
    if (report.shortRecordDropped)
        line += QStringLiteral(" The last record was shorter than %1 bytes and was not stored.")
                    .arg(kRecordLength);
    return line;
}

}  // namespace quorvane
