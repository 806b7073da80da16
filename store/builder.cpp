// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/builder.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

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

void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}


QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void fail(const QString& message)
{
    throw DatabaseError(message.toStdString());
}

// One build at a time in a folder: held from before the temporary file is
// made until the collection is in place. The kernel lets it go with the
// process, however that ends.
class FolderLock {
public:
    explicit FolderLock(const QString& folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ < 0) fail(QStringLiteral("%1 could not be opened: %2").arg(folder, systemError()));
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            const QString why = systemError();
            ::close(fd_);
            fail(QStringLiteral("%1 could not be locked: %2").arg(folder, why));
        }
    }
    ~FolderLock() { ::close(fd_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// The temporary files ("<name>.building-<pid>", with a journal perhaps) of
// builds whose process is gone. Called with the folder lock held, when no
// build of this folder is running.
void removeLeftovers(const QFileInfo& target)
{
    const QString prefix = target.fileName() + QLatin1String(kBuildingSuffix) + u'-';
    QDir folder(target.absolutePath());
    const QStringList names = folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        qsizetype end = prefix.size();
        while (end < name.size() && name[end].isDigit()) ++end;
        bool number = false;
        const qint64 pid = name.mid(prefix.size(), end - prefix.size()).toLongLong(&number);
        if (!number || pid <= 0 || pid == ::getpid()) continue;
        if (pid <= std::numeric_limits<pid_t>::max() && ::kill(pid_t(pid), 0) == 0) continue;
        if (pid <= std::numeric_limits<pid_t>::max() && errno == EPERM) continue;
        folder.remove(name);
    }
}

// How many rows Games holds in the existing database at path.
int rowsIn(const QString& path)
{
    Connection connection;
    connection.openPath(path, Access::Shared);
    RecordSet rows;
    rows.open(QString::fromLatin1(kScoreQuery), connection);
    return rows.rowCount();
}

// Copies the database built at `built` into the existing one at target, in
// one transaction of target's, so that a stop at any moment leaves either.
void copyInto(const QString& built, const QString& target)
{
    const QString name = QFileInfo(target).fileName();
    Connection into;
    // Opened alone: SQLite rolls back a journal a stopped writer left hot,
    // and no program marks a collection about to be replaced under it.
    into.openPath(target, Access::Sole);
    // The write lock of SQLite itself: no process of an older kind is
    // reading or writing the file either.
    const int locked = sqlite3_exec(into.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (locked != SQLITE_OK)
        throw DatabaseInUse(QStringLiteral("%1 is in use by another program: %2. Nothing "
                                           "was changed.")
                                .arg(name, sqlite::errorOf(into.handle(), locked).text())
                                .toStdString());
    sqlite3_exec(into.handle(), "COMMIT", nullptr, nullptr, nullptr);
    Connection from;
    from.openPath(built, Access::Sole);
    sqlite3* const to = into.handle();
    sqlite3* const source = from.handle();
    sqlite3_backup* const backup = sqlite3_backup_init(to, "main", source, "main");
    if (!backup)
        fail(QStringLiteral("%1 could not be replaced: %2")
                 .arg(name, QString::fromUtf8(sqlite3_errmsg(to))));
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        fail(QStringLiteral("%1 could not be replaced: %2. It holds its old collection still.")
                 .arg(name, QString::fromUtf8(
                                sqlite3_errstr(stepped != SQLITE_DONE ? stepped : finished))));
}

// Puts the database built at `built` in place at target, whole.
void putInPlace(const QString& built, const QFileInfo& target)
{
    const QString path = target.absoluteFilePath();
    const QString name = target.fileName();
    if (QFileInfo::exists(path)) {
        copyInto(built, path);
        removeDatabaseFiles(built);
        return;
    }
    // A journal without its database would be played into the new one
    // when it is first opened.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    if (std::rename(QFile::encodeName(built).constData(), QFile::encodeName(path).constData()) != 0)
        fail(QStringLiteral("%1 could not be put in place: %2").arg(name, systemError()));
    if (!syncFolder(target.absolutePath()))
        fail(QStringLiteral("%1 was built, but its folder could not be synced: %2")
                 .arg(name, systemError()));
}

}  // namespace

bool syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

int builtTestNumber(int index, int count)
{
    if (index == count - 1) return 1;
    return index % 10 == 9 ? 1 : index % 10 + 2;
}

BuildReport BuildDatabaseFile(const QString& puzzlePath, const QString& target, bool marksNew,
                              WhenFilled whenFilled)
{
    const QFileInfo targetInfo(target);
    const QString name = targetInfo.fileName();
    const FolderLock lock(targetInfo.absolutePath());
    removeLeftovers(targetInfo);

    BuildReport report;
    if (whenFilled != WhenFilled::Replace && QFileInfo::exists(targetInfo.absoluteFilePath())) {
        report.heldRows = rowsIn(targetInfo.absoluteFilePath());
        if (report.heldRows > 0) {
            if (whenFilled == WhenFilled::Keep) {
                report.keptFilled = true;
                return report;
            }
            report.refusedFilled = true;
            report.error = QStringLiteral("%1 holds puzzles already.").arg(name);
            return report;
        }
    }

    const QString building = targetInfo.absoluteFilePath() + QLatin1String(kBuildingSuffix) + u'-' +
                             QString::number(::getpid());
    removeDatabaseFiles(building);
    try {
        Connection connection;
        connection.openOrCreate(building);
        {
            // The file is of no use before it is in place, so its rows need
            // not each be durable: one transaction, made durable at commit.
            sqlite3* const db = connection.handle();
            const auto run = [&](const char* sql) {
                const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
                if (rc != SQLITE_OK)
                    fail(QStringLiteral("%1 could not be built: %2")
                             .arg(name, sqlite::errorOf(db, rc).text()));
            };
            run("BEGIN");
            RecordSet adoGamesRS;
            adoGamesRS.open(bookQuery(1), connection);
            report = BuildDatabase(puzzlePath, adoGamesRS);
            if (!report.ok()) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            } else {
                if (marksNew) connection.execute(QString::fromLatin1(kResetStatement));
                run("COMMIT");
            }
        }
        connection.close();
        if (report.ok()) putInPlace(building, targetInfo);
    } catch (...) {
        removeDatabaseFiles(building);
        throw;
    }
    removeDatabaseFiles(building);
    return report;
}

int KeepLatestOfEachTest(const QString& target)
{
    const QFileInfo targetInfo(target);
    const FolderLock lock(targetInfo.absolutePath());
    Connection connection;
    connection.openPath(targetInfo.absoluteFilePath(), Access::Sole);
    RecordSet rows;
    rows.open(QString::fromLatin1(kScoreQuery), connection);
    const int before = rows.rowCount();
    // Rows are numbered as they are added, so the highest number of a book
    // and test is its row added last.
    connection.execute(QStringLiteral(
        "DELETE FROM Games WHERE rowid NOT IN (SELECT MAX(rowid) FROM Games GROUP BY Book, "
        "Puzzle)"));
    rows.requery();
    return before - rows.rowCount();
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

        adoGamesRS.addNew();
        adoGamesRS.setField(QStringLiteral("Book"), CurrentBook);
        report.books = CurrentBook;
        ++PuzzleCounter;
        if (PuzzleCounter > 10) {
            PuzzleCounter = 1;
            ++CurrentBook;
        }
        // PuzzleCounter, but 1 for the last puzzle: the rule the importer
        // orders its books by.
        adoGamesRS.setField(QStringLiteral("Puzzle"),
                            builtTestNumber(report.stored, counted.stored));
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
