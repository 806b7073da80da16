// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/writecheck.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "store/collectionfolder.h"
#include "store/database.h"

namespace quorvane {

namespace {

// What keeps the file from being written, as the system tells it; the
// engine's own text when the system sees nothing wrong.
QString reasonFor(const QString& file, const QString& engineText)
{
    const QString folder = QFileInfo(file).absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    struct statvfs disk;
    if (::statvfs(folderName.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
        return plainFileError(EROFS);
    if (::access(QFile::encodeName(file).constData(), W_OK) != 0 ||
        ::access(folderName.constData(), W_OK) != 0)
        return plainFileError(errno);
    return engineText;
}

}  // namespace

QString whyNotWritable(Connection& connection)
{
    sqlite3* const db = connection.handle();
    QString failure;
    // Another program writing at this moment holds the file busy: it can
    // be written, only not now.
    const auto run = [&](const char* sql) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        const sqlite::Error error = sqlite::errorOf(db, rc);
        if (!error.busy()) failure = error.text();
        return false;
    };
    if (run("BEGIN IMMEDIATE")) {
        // The journal is made when the first page changes, so a row must
        // be written for a folder that cannot take it to show.
        run("UPDATE Games SET Status = Status WHERE rowid = (SELECT MIN(rowid) FROM Games)");
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (failure.isEmpty()) return {};
    return reasonFor(connection.fileName(), failure);
}

}  // namespace quorvane
