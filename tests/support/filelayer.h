// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An SQLite file layer for tests that need to see what reaches the disk. While
// a FileLayer lives it is the default layer of every connection opened, in
// front of the system's own: it passes every call on and tells one observer
// what the file system did (files opened and closed, writes, truncations,
// syncs, removals, syncs of a folder). The observer's own bookkeeping gives a
// test its view: which files hold writes not yet synced, or what a power cut
// after each step would keep.

#include <sqlite3.h>

#include <string>

namespace quorvane::test {

// A file the layer opened, as its observer sees it.
struct ObservedFile {
    std::string name;  // empty for the engine's nameless temporary files
    int flags = 0;     // the SQLITE_OPEN_* flags the engine asked for
    int number = -1;   // the observer's own number for the file, if it keeps one
};

// What the file system did, told after each call returned with its result
// code `rc`. The calls may come from any thread the engine runs on. A file's
// folder is synced inside the sync of a new journal (after the file's data)
// and inside a removal (after the unlink); folderSynced() comes after the
// call that did it, so the observer hears the steps in the order they
// reached the disk.
class FileObserver {
public:
    virtual ~FileObserver() = default;
    // `made`: no file of that name was there before this open. The file is
    // closed later even when the open failed.
    virtual void opened(ObservedFile&, bool /*made*/, int /*rc*/) {}
    virtual void closed(ObservedFile&) {}
    virtual void written(ObservedFile&, const void* /*bytes*/, int /*size*/,
                         sqlite3_int64 /*offset*/, int /*rc*/)
    {
    }
    virtual void truncated(ObservedFile&, sqlite3_int64 /*size*/, int /*rc*/) {}
    virtual void synced(ObservedFile&, int /*rc*/) {}
    virtual void removed(const char* /*name*/, int /*rc*/) {}
    // The folder holding the file `name` was synced.
    virtual void folderSynced(const char* /*name*/) {}
};

class FileLayer {
public:
    // With SharedMemory::Refused the layer offers no shared memory, as some
    // file systems do not: the engine then cannot switch a file to the
    // write-ahead log and keeps its rollback journal.
    enum class SharedMemory { Offered, Refused };

    // One layer at a time; `observer` must outlive it.
    explicit FileLayer(FileObserver& observer, SharedMemory = SharedMemory::Offered);
    // Files still open go on through the system's layer, unobserved.
    ~FileLayer();
    FileLayer(const FileLayer&) = delete;
    FileLayer& operator=(const FileLayer&) = delete;
};

}  // namespace quorvane::test
