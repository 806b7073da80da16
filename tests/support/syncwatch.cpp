// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/syncwatch.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace quorvane::test {

namespace {

// Guards the three containers below, which connections on different threads may touch at once.
// syncDelayMs is atomic instead, so that a delayed sync can sleep without holding up the other
// files.
std::mutex mutex;
// Per file name: written since the last sync.
std::map<std::string, bool>& dirty()
{
    static std::map<std::string, bool> files;
    return files;
}
// Per file name: how many connections hold it open.
std::map<std::string, int>& opened()
{
    static std::map<std::string, int> files;
    return files;
}
QStringList& openedDirty()
{
    // Grows at each matching open, so a name can appear more than once; only a new SyncWatch
    // empties it.
    static QStringList files;
    return files;
}
std::atomic<int> syncDelayMs{0};

// The caller must already hold the mutex, which is not recursive. Using find() rather than []
// keeps a mere question from adding an entry.
bool isDirty(const std::string& name)
{
    const auto file = dirty().find(name);
    return file != dirty().end() && file->second;
}
sqlite3_vfs* underlying = nullptr;
sqlite3_vfs watching{};

// Lives in the block SQLite allocates for each open file. `base` must come first, because SQLite's
// sqlite3_file pointer is cast to File and back; the underlying layer's own file object follows
// directly behind.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    std::string name;
};

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}
void mark(sqlite3_file* f, bool unsynced)
{
    const std::lock_guard<std::mutex> guard(mutex);
    const std::string& name = reinterpret_cast<File*>(f)->name;
    // A temporary file opened without a name has an empty one here and is not tracked.
    if (!name.empty()) dirty()[name] = unsynced;
}

int xClose(sqlite3_file* f)
{
    // When the underlying open failed there may be no methods to close with, but the count raised
    // in xOpen and the name built there must still be undone.
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    std::string& name = reinterpret_cast<File*>(f)->name;
    {
        const std::lock_guard<std::mutex> guard(mutex);
        // The entry goes when the last connection closes, so SyncWatch::open can list the keys
        // without looking at the counts.
        if (!name.empty() && --opened()[name] == 0) opened().erase(name);
    }
    // The memory belongs to SQLite, which knows nothing of the string in it, so its destructor is
    // called by hand.
    name.~basic_string();
    return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o)
{
    return real(f)->pMethods->xRead(real(f), p, n, o);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    const int rc = real(f)->pMethods->xWrite(real(f), p, n, o);
    // Marked whatever the result, since a failed write may still have changed part of the file.
    mark(f, true);
    return rc;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    const int rc = real(f)->pMethods->xTruncate(real(f), size);
    mark(f, true);
    return rc;
}
int xSync(sqlite3_file* f, int flags)
{
    // The wait comes before the real sync and outside the mutex, so the file still counts as
    // unsynced while it lasts.
    if (const int delay = syncDelayMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    // A failed sync proves nothing about the disk, so the mark stays.
    if (rc == SQLITE_OK) mark(f, false);
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int l)
{
    return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file* f, int l)
{
    return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
// Changes made through the mapped memory do not pass through xWrite, so they leave the file
// unmarked.
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    return real(f)->pMethods->xFetch(real(f), o, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return real(f)->pMethods->xUnfetch(real(f), o, p);
}

// Version 3 tells SQLite that the shared-memory and fetch entries are present. They are forwarded
// without a check, so the underlying layer must have them too.
const sqlite3_io_methods methods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // SQLite hands over raw memory, so the string is constructed in place; xClose destroys it.
    new (&file->name) std::string(name ? name : "");
    if (name) {
        const std::lock_guard<std::mutex> guard(mutex);
        ++opened()[name];
        // Opening "a.db" is noted if either "a.db" or "a.db-wal" has unsynced writes. This is
        // checked before the real open, so it shows the state the connection found.
        if ((flags & SQLITE_OPEN_MAIN_DB) && (isDirty(name) || isDirty(std::string(name) + "-wal")))
            openedDirty() << QString::fromUtf8(name);
    }
    const int rc = underlying->xOpen(underlying, name, file->real, flags, outFlags);
    // The engine calls xClose even when the open failed, as long as
    // pMethods is set.
    f->pMethods = &methods;
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    const int rc = underlying->xDelete(underlying, name, syncDir);
    const std::lock_guard<std::mutex> guard(mutex);
    // Once deleted, the file has nothing left to sync, and a new file of the same name starts
    // unmarked.
    if (rc == SQLITE_OK) dirty().erase(name);
    return rc;
}

}  // namespace

SyncWatch::SyncWatch()
{
    const std::lock_guard<std::mutex> guard(mutex);
    dirty().clear();
    opened().clear();
    openedDirty().clear();
    syncDelayMs = 0;
    // Must come before the registration below, or the default found would be this layer itself and
    // its calls would go round in circles.
    underlying = sqlite3_vfs_find(nullptr);
    // The copy keeps the system's functions and data for everything not replaced below.
    watching = *underlying;
    watching.zName = "quorvane-syncwatch";
    // SQLite allocates this many bytes per file: room for File and, behind it, the underlying
    // layer's object.
    watching.szOsFile = static_cast<int>(sizeof(File)) + underlying->szOsFile;
    watching.xOpen = xOpen;
    watching.xDelete = xDelete;
    sqlite3_vfs_register(&watching, 1);
}

SyncWatch::~SyncWatch()
{
    syncDelayMs = 0;
    sqlite3_vfs_unregister(&watching);
    // Makes the system's layer the default again for new connections. Those opened earlier still
    // point at `watching`, which is static and outlives this object.
    sqlite3_vfs_register(underlying, 1);
}

QStringList SyncWatch::unsynced(const QString& folder) const
{
    const std::lock_guard<std::mutex> guard(mutex);
    // The closing slash keeps a folder "/tmp/a" from matching files in "/tmp/ab".
    const QString absolute = QFileInfo(folder).absoluteFilePath() + u'/';
    QStringList files;
    for (const auto& [name, written] : dirty()) {
        const QString file = QString::fromStdString(name);
        // A file removed by other means than xDelete keeps its entry, so its existence is checked
        // here.
        if (written && file.startsWith(absolute) && QFileInfo::exists(file)) files << file;
    }
    return files;
}

QStringList SyncWatch::open(const QString& folder) const
{
    const std::lock_guard<std::mutex> guard(mutex);
    const QString absolute = QFileInfo(folder).absoluteFilePath() + u'/';
    QStringList files;
    for (const auto& [name, count] : opened()) {
        const QString file = QString::fromStdString(name);
        if (file.startsWith(absolute)) files << file;
    }
    return files;
}

QStringList SyncWatch::openedUnsynced() const
{
    const std::lock_guard<std::mutex> guard(mutex);
    return openedDirty();
}

void SyncWatch::slowSyncs(int ms)
{
    syncDelayMs = ms;
}

}  // namespace quorvane::test
