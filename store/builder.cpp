// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

}  // namespace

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

    // Databases have always been numbered this way: the book is taken before
    // the counter is raised, so each block of ten runs 2, 3, ..., 10, 1, and
    // the tenth record of a block is its book's first puzzle.
    int CurrentBook = 1;
    int PuzzleCounter = 1;
    qint64 CurrentPuzzle = 1;  // the number of the next record to read
    QString MovesText;

    for (;;) {
        const Read read = readRecord(file, CurrentPuzzle, MovesText);
        // The file may end before record 302 (or in a run of void records
        // after it): stop there rather than read on for ever.
        if (read == Read::End) break;
        if (read == Read::Short) {
            report.shortRecordDropped = true;
            break;
        }
        if (MovesText.startsWith(QLatin1String("XXX"))) {
            ++report.voided;
            ++CurrentPuzzle;
            continue;
        }
        ++CurrentPuzzle;

        // Books beyond 15 could never be shown, so the 150th puzzle is the last.
        if (report.stored == kMaxStoredPuzzles) {
            report.stoppedAt150 = true;
            break;
        }

        const QString board = MovesText.mid(kBoardStart, kBoardLength);
        const QString moves = trimBlanks(MovesText.left(kStoredMovesLength));

        adoGamesRS.addNew();
        adoGamesRS.setField(QStringLiteral("Book"), CurrentBook);
        report.books = CurrentBook;
        ++PuzzleCounter;
        if (PuzzleCounter > 10) {
            PuzzleCounter = 1;
            ++CurrentBook;
        }
        adoGamesRS.setField(QStringLiteral("Puzzle"), PuzzleCounter);
        adoGamesRS.setField(QStringLiteral("board"), board);
        adoGamesRS.setField(QStringLiteral("moves"), moves);
        adoGamesRS.setField(QStringLiteral("status"), QString::fromLatin1(kMarkMissed));
        adoGamesRS.update();
        ++report.stored;

        if (CurrentPuzzle > kLastRecordRead) break;
    }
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
