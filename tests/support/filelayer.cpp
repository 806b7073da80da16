// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/filelayer.h"

#include <sys/stat.h>

#include <mutex>
#include <new>
#include <shared_mutex>
#include <stdexcept>
#include <vector>

namespace quorvane::test {

namespace {

// The system's layer, and this one in front of it. A connection keeps the
// layer it was opened with to its end (its journals are opened and removed
// through it), so the layer is never freed, only taken out of the list.
sqlite3_vfs* underlying = nullptr;
sqlite3_vfs layer{};
sqlite3_syscall_ptr openDirectory = nullptr;

// The observer of the living FileLayer. Each FileLayer has a number of its
// own, and a file tells only the observer of the layer that opened it.
std::shared_mutex activeMutex;
FileObserver* active = nullptr;
bool refuseSharedMemory = false;
unsigned generation = 0;

template <class Call>
void tell(unsigned openedBy, Call&& call)
{
    const std::shared_lock<std::shared_mutex> guard(activeMutex);
    if (active && openedBy == generation) call(*active);
}
unsigned current()
{
    const std::shared_lock<std::shared_mutex> guard(activeMutex);
    return active ? generation : 0;
}

// The files whose folder the system synced during the call this thread is
// in, to be told after that call.
thread_local std::vector<std::string>* folderSyncs = nullptr;

void tellFolderSyncs(unsigned openedBy, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        tell(openedBy, [&](FileObserver& o) { o.folderSynced(name.c_str()); });
}

// The system layer opens a file's folder to sync it through this call.
int openFolder(const char* path, int* descriptor)
{
    const int rc = reinterpret_cast<int (*)(const char*, int*)>(openDirectory)(path, descriptor);
    if (rc != SQLITE_OK || !path) return rc;
    if (folderSyncs)
        folderSyncs->emplace_back(path);
    else
        tell(current(), [&](FileObserver& o) { o.folderSynced(path); });
    return rc;
}

// The system's own file follows this one in the engine's allocation.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    unsigned openedBy;
    ObservedFile observed;
};

File* file(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f);
}
sqlite3_file* real(sqlite3_file* f)
{
    return file(f)->real;
}

int xClose(sqlite3_file* f)
{
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    tell(file(f)->openedBy, [&](FileObserver& o) { o.closed(file(f)->observed); });
    file(f)->observed.~ObservedFile();
    return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o)
{
    return real(f)->pMethods->xRead(real(f), p, n, o);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 offset)
{
    const int rc = real(f)->pMethods->xWrite(real(f), p, n, offset);
    tell(file(f)->openedBy,
         [&](FileObserver& o) { o.written(file(f)->observed, p, n, offset, rc); });
    return rc;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    const int rc = real(f)->pMethods->xTruncate(real(f), size);
    tell(file(f)->openedBy, [&](FileObserver& o) { o.truncated(file(f)->observed, size, rc); });
    return rc;
}
int xSync(sqlite3_file* f, int flags)
{
    std::vector<std::string> folders;
    folderSyncs = &folders;
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    folderSyncs = nullptr;
    tell(file(f)->openedBy, [&](FileObserver& o) { o.synced(file(f)->observed, rc); });
    tellFolderSyncs(file(f)->openedBy, folders);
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

// No memory-mapped reads (xFetch is not offered): every read and write
// passes through the calls above.
const sqlite3_io_methods withSharedMemory = {
    2,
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
    nullptr,
    nullptr,
};
// The same calls at version 1, which has no shared memory: as on a file
// system that offers none, the engine keeps the rollback journal.
const sqlite3_io_methods withoutSharedMemory = [] {
    sqlite3_io_methods methods = withSharedMemory;
    methods.iVersion = 1;
    methods.xShmMap = nullptr;
    methods.xShmLock = nullptr;
    methods.xShmBarrier = nullptr;
    methods.xShmUnmap = nullptr;
    return methods;
}();

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* opened = file(f);
    opened->real = reinterpret_cast<sqlite3_file*>(opened + 1);
    new (&opened->observed) ObservedFile{name ? name : "", flags, -1};
    bool refuse = false;
    {
        const std::shared_lock<std::shared_mutex> guard(activeMutex);
        opened->openedBy = active ? generation : 0;
        refuse = active && refuseSharedMemory;
    }
    struct stat info {};
    const bool existed = name && ::stat(name, &info) == 0;
    const int rc = underlying->xOpen(underlying, name, opened->real, flags, outFlags);
    // The engine calls xClose even when the open failed, as long as
    // pMethods is set.
    f->pMethods = refuse ? &withoutSharedMemory : &withSharedMemory;
    tell(opened->openedBy, [&](FileObserver& o) { o.opened(opened->observed, !existed, rc); });
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncFolder)
{
    const unsigned observer = current();
    std::vector<std::string> folders;
    folderSyncs = &folders;
    const int rc = underlying->xDelete(underlying, name, syncFolder);
    folderSyncs = nullptr;
    tell(observer, [&](FileObserver& o) { o.removed(name, rc); });
    tellFolderSyncs(observer, folders);
    return rc;
}

}  // namespace

FileLayer::FileLayer(FileObserver& observer, SharedMemory sharedMemory)
{
    const std::unique_lock<std::shared_mutex> guard(activeMutex);
    if (active) throw std::logic_error("one file layer at a time");
    if (!underlying) {
        underlying = sqlite3_vfs_find(nullptr);
        layer = *underlying;
        layer.zName = "quorvane-filelayer";
        layer.szOsFile = static_cast<int>(sizeof(File)) + underlying->szOsFile;
        layer.xOpen = xOpen;
        layer.xDelete = xDelete;
    }
    openDirectory = underlying->iVersion >= 3 && underlying->xGetSystemCall
                        ? underlying->xGetSystemCall(underlying, "openDirectory")
                        : nullptr;
    if (!openDirectory) throw std::logic_error("the system layer opens no folders to sync");
    underlying->xSetSystemCall(underlying, "openDirectory",
                               reinterpret_cast<sqlite3_syscall_ptr>(openFolder));
    active = &observer;
    refuseSharedMemory = sharedMemory == SharedMemory::Refused;
    ++generation;
    sqlite3_vfs_register(&layer, 1);
}

FileLayer::~FileLayer()
{
    sqlite3_vfs_unregister(&layer);
    sqlite3_vfs_register(underlying, 1);
    underlying->xSetSystemCall(underlying, "openDirectory", openDirectory);
    // Waits for the calls telling the observer now.
    const std::unique_lock<std::shared_mutex> guard(activeMutex);
    active = nullptr;
    refuseSharedMemory = false;
}

}  // namespace quorvane::test
