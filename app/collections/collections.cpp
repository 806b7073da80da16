// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/collections/collections.h"

#include <fcntl.h>
#include <stdio.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/database.h"
#include "training/preferences.h"

namespace quorvane {

namespace {

// Finds collections on disk, counts their marks, and renames, removes or remembers them. A
// collection is a folder directly under collectionsFolder(), and the empty name stands for that
// folder itself, the bundled puzzles. Listing opens each database in turn; a database error ends
// up in that entry's error field, with whatever was counted so far, and does not stop the others.
// Renaming and removing take a lock on the collection first, change the folder in one step, and
// then bring the remembered name into line. Functions with a why parameter set it when they return
// false.
void readMarks(CollectionInfo& info)
{
    try {
        Connection connection;
        connection.open(connectionStringFor(info.database()));
        RecordSet scores;
        scores.open(QString::fromLatin1(kScoreQuery), connection);
        for (scores.moveFirst(); !scores.eof(); scores.moveNext()) {
            const QString status = scores.field(QStringLiteral("Status"));
            if (status == QLatin1String(kMarkDone))
                ++info.solved;
            else if (status == QLatin1String(kMarkMissed))
                ++info.missed;
            else if (status == QLatin1String(kMarkNew))
                ++info.fresh;
        }
    } catch (const DatabaseError& error) {
        info.error = error.message();
    }
}

}  // namespace

QString rememberedCollectionFile()
{
    return QFileInfo(configurationFile()).path() + QStringLiteral("/collection");
}

QString CollectionInfo::title() const
{
    return bundled() ? QStringLiteral("bundled puzzles") : name;
}

QString collectionFolder(const QString& name)
{
    return name.isEmpty() ? collectionsFolder() : collectionsFolder() + QLatin1Char('/') + name;
}

// Accepts the data folder itself or a direct child of it with a valid name. With data in /d,
// /d/endings gives the name endings, while /d/endings/old is refused because its parent is
// /d/endings. On false, info is left as it was.
bool collectionInFolder(const QString& folder, CollectionInfo* info)
{
    const QString data = QFileInfo(collectionsFolder()).canonicalFilePath();
    const QFileInfo here(folder);
    const QString canonical = here.canonicalFilePath();
    if (data.isEmpty() || canonical.isEmpty()) return false;
    if (canonical == data) {
        *info = CollectionInfo{};
        info->folder = collectionsFolder();
        return true;
    }
    if (QFileInfo(canonical).path() != data || !validCollectionName(here.fileName())) return false;
    *info = CollectionInfo{};
    info->name = QFileInfo(canonical).fileName();
    // Built from the name rather than taken from the argument, so the folder is spelled as in
    // listCollections().
    info->folder = collectionFolder(info->name);
    return true;
}

QList<CollectionInfo> listCollections()
{
    QList<CollectionInfo> list;
    const QString data = collectionsFolder();
    auto add = [&](const QString& name) {
        CollectionInfo info;
        info.name = name;
        info.folder = collectionFolder(name);
        const QFileInfo file(info.database());
        // A folder without a database file is not a collection and is left out.
        if (!file.isFile()) return;
        info.lastTrained = file.lastModified();
        // A file in use keeps its latest writes in its write-ahead log.
        const QFileInfo log(info.database() + QStringLiteral("-wal"));
        if (log.isFile() && log.lastModified() > info.lastTrained)
            info.lastTrained = log.lastModified();
        readMarks(info);
        list << info;
    };
    // Added first, so that the bundled puzzles precede the others when times are equal.
    add(QString());
    // Without QDir::Hidden, names that start with a dot are not returned, which keeps a folder
    // that removeCollection() has set aside out of the list.
    for (const QString& name : QDir(data).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (validCollectionName(name)) add(name);
    // Stable, so collections with the same time stay in name order.
    std::stable_sort(list.begin(), list.end(),
                     [](const CollectionInfo& a, const CollectionInfo& b) {
                         return a.lastTrained > b.lastTrained;
                     });
    return list;
}

bool rememberCollection(const QString& name, QString* why)
{
    const QString path = rememberedCollectionFile();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        *why = QStringLiteral("cannot make %1").arg(QFileInfo(path).path());
        return false;
    }
    // Written beside and renamed over, so a reader sees the old line or the
    // new one. Not forced to disk: a choice lost to a crash costs the user
    // one more choice, while a wait for the disk would slow every switch.
    const QString next = path + QStringLiteral(".new");
    // Truncating on open means that a file left from an earlier attempt does no harm.
    QFile file(next);
    // The flush brings a write error such as a full disk to light here, before the old file is
    // replaced.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(name.toUtf8() + '\n') < 0 || !file.flush()) {
        *why = file.errorString();
        file.remove();
        return false;
    }
    file.close();
    // The system's rename replaces an existing file, which QFile::rename refuses to do.
    if (::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        // The reason was put into words first, because this call may change errno.
        QFile::remove(next);
        return false;
    }
    return true;
}

// A missing file, an empty line and a name that is not valid all give the empty name, which means
// the bundled puzzles. Whether the named collection still exists is not checked here.
QString rememberedCollection()
{
    QFile file(rememberedCollectionFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString name = QString::fromUtf8(file.readLine()).trimmed();
    return validCollectionName(name) ? name : QString();
}

bool renameCollection(const QString& from, const QString& to, QString* why)
{
    // Checked before the lock, since an empty name would lead to the data folder itself.
    if (from.isEmpty() || !validCollectionName(from)) {
        *why = QStringLiteral("The bundled puzzles cannot be renamed.");
        return false;
    }
    if (const QString problem = collectionNameProblem(to); !problem.isEmpty()) {
        *why = problem;
        return false;
    }
    // Not under a program that has it open, nor onto a name being built.
    const CollectionLock lock(collectionFolder(from), from);
    if (!lock.held()) {
        *why = lock.why();
        return false;
    }
    // Both this and the lock are locals that last to the end of the function, so they span the
    // rename and the update of the remembered name.
    const NameReservation reserved(collectionsFolder(), to);
    if (!reserved.held()) {
        *why = reserved.why();
        return false;
    }
    const QByteArray source = QFile::encodeName(collectionFolder(from));
    const QByteArray target = QFile::encodeName(collectionFolder(to));
    // In one step, and never over a collection of that name.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) !=
        0) {
        *why = errno == EEXIST
                   ? QStringLiteral("A collection named %1 exists already.").arg(to)
                   : QStringLiteral("Cannot rename %1: %2").arg(from, plainFileError(errno));
        return false;
    }
    // The remembered name follows the folder. A failure here is ignored because the rename itself
    // has already succeeded.
    if (rememberedCollection() == from) {
        QString ignored;
        rememberCollection(to, &ignored);
    }
    return true;
}

bool removeCollection(const QString& name, QString* why)
{
    if (name.isEmpty() || !validCollectionName(name)) {
        *why = QStringLiteral("The bundled puzzles cannot be removed.");
        return false;
    }
    const QString folder = collectionFolder(name);
    const CollectionLock lock(folder, name);
    if (!lock.held()) {
        *why = lock.why();
        return false;
    }
    // Out of the list in one step, then away: a removal cut short leaves no
    // half collection under its name.
    const QString doomed = collectionsFolder() + QStringLiteral("/.removing-") + name;
    // Clears what an interrupted removal of the same name may have left; the rename below fails on
    // a target folder that is not empty.
    QDir(doomed).removeRecursively();
    if (::rename(QFile::encodeName(folder).constData(), QFile::encodeName(doomed).constData()) !=
        0) {
        *why = QStringLiteral("Cannot remove %1 from %2: %3.")
                   .arg(name, collectionsFolder(), plainFileError(errno));
        return false;
    }
    QDir(doomed).removeRecursively();
    // Back to the bundled puzzles, so that the next start does not look for a collection that is
    // gone.
    if (rememberedCollection() == name) {
        QString ignored;
        rememberCollection(QString(), &ignored);
    }
    return true;
}

}  // namespace quorvane
