// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/writecheck.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cerrno>

#include "store/collectionfolder.h"
#include "store/database.h"

namespace quorvane {

namespace {

constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;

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
    QSqlDatabase db = connection.database();
    QSqlQuery query(db);
    QString failure;
    // Another program writing at this moment holds the file busy: it can
    // be written, only not now.
    const auto note = [&failure](const QSqlError& error) {
        const int code = error.nativeErrorCode().toInt() & 0xff;
        if (code != kSqliteBusy && code != kSqliteLocked) failure = error.databaseText();
    };
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        note(query.lastError());
    } else {
        // The journal is made when the first page changes, so a row must
        // be written for a folder that cannot take it to show.
        if (!query.exec(QStringLiteral(
                "UPDATE Games SET Status = Status WHERE rowid = (SELECT MIN(rowid) FROM Games)")))
            note(query.lastError());
        query.finish();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    }
    query.finish();
    if (failure.isEmpty()) return {};
    return reasonFor(connection.fileName(), failure);
}

}  // namespace quorvane
