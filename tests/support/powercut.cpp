// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/powercut.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvane::test {

// One step that reached the file system.
struct Step {
    enum Kind { Write, Truncate, Sync, Make, Remove, FolderSync } kind;
    int file = -1;  // the file's own number (its inode, as it were)
    std::string name;
    qint64 offset = 0;  // where a write starts, or the size cut to
    QByteArray bytes;
};

Step step(Step::Kind kind, int file = -1, std::string name = {})
{
    Step s{kind, file, std::move(name), 0, {}};
    return s;
}

struct PowerCut::Record {
    std::string folder;  // absolute, with a trailing '/'
    bool refuseLog = false;
    // The files at the start, by name: their numbers and contents.
    std::map<std::string, int> names;
    std::vector<QByteArray> contents;
    // The names as they are now, for giving each step its file.
    std::map<std::string, int> current;
    std::vector<Step> steps;
    std::mutex mutex;

    bool watches(const char* name) const
    {
        return name && std::string(name).rfind(folder, 0) == 0 &&
               std::string(name).find('/', folder.size()) == std::string::npos;
    }
};

namespace {

PowerCut::Record* record = nullptr;
sqlite3_vfs* underlying = nullptr;
sqlite3_vfs layer{};
sqlite3_syscall_ptr openDirectory = nullptr;

struct File {
    sqlite3_file base;
    sqlite3_file* real;
    int number;  // -1 for a file outside the folder
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
int numberOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->number; }

void note(Step step)
{
    const std::lock_guard<std::mutex> guard(record->mutex);
    record->steps.push_back(std::move(step));
}

int xClose(sqlite3_file* f)
{
    return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o)
{
    return real(f)->pMethods->xRead(real(f), p, n, o);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    const int rc = real(f)->pMethods->xWrite(real(f), p, n, o);
    if (rc == SQLITE_OK && numberOf(f) >= 0)
        note({Step::Write, numberOf(f), {}, o, QByteArray(static_cast<const char*>(p), n)});
    return rc;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    const int rc = real(f)->pMethods->xTruncate(real(f), size);
    if (rc == SQLITE_OK && numberOf(f) >= 0) note({Step::Truncate, numberOf(f), {}, size, {}});
    return rc;
}
int xSync(sqlite3_file* f, int flags)
{
    // A sync of a new journal syncs its folder too (recorded by
    // openDirectory below), after the file's own data.
    const int number = numberOf(f);
    const std::size_t before = record->steps.size();
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc == SQLITE_OK && number >= 0) {
        const std::lock_guard<std::mutex> guard(record->mutex);
        record->steps.insert(record->steps.begin() + qsizetype(before), step(Step::Sync, number));
    }
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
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
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

// The memory-mapped reads stay off (xFetch is not offered): every change
// passes through xWrite.
const sqlite3_io_methods withLog = {
    2,          xClose,      xRead,       xWrite,         xTruncate,  xSync,
    xFileSize,  xLock,       xUnlock,     xCheckReservedLock,         xFileControl,
    xSectorSize, xDeviceCharacteristics,  xShmMap,        xShmLock,   xShmBarrier,
    xShmUnmap,  nullptr,     nullptr,
};
// No shared memory: no write-ahead log.
const sqlite3_io_methods withoutLog = {
    1,          xClose,      xRead,       xWrite,         xTruncate,  xSync,
    xFileSize,  xLock,       xUnlock,     xCheckReservedLock,         xFileControl,
    xSectorSize, xDeviceCharacteristics,  nullptr,        nullptr,    nullptr,
    nullptr,    nullptr,     nullptr,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->number = -1;
    struct stat info {};
    const bool existed = name && ::stat(name, &info) == 0;
    const int rc = underlying->xOpen(underlying, name, file->real, flags, outFlags);
    // The engine calls xClose even when the open failed, as long as
    // pMethods is set.
    f->pMethods = record->refuseLog ? &withoutLog : &withLog;
    if (rc != SQLITE_OK || !record->watches(name)) return rc;
    const std::lock_guard<std::mutex> guard(record->mutex);
    const auto known = record->current.find(name);
    if (existed && known != record->current.end()) {
        file->number = known->second;
    } else {
        file->number = static_cast<int>(record->contents.size());
        record->contents.emplace_back();
        record->current[name] = file->number;
        record->steps.push_back(step(Step::Make, file->number, name));
    }
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncFolder)
{
    // The folder's sync, when asked for, comes after the removal.
    const bool watched = record->watches(name);
    std::size_t before = 0;
    {
        const std::lock_guard<std::mutex> guard(record->mutex);
        before = record->steps.size();
    }
    const int rc = underlying->xDelete(underlying, name, syncFolder);
    if (rc == SQLITE_OK && watched) {
        const std::lock_guard<std::mutex> guard(record->mutex);
        record->steps.insert(record->steps.begin() + qsizetype(before),
                             step(Step::Remove, -1, name));
        record->current.erase(name);
    }
    return rc;
}

// The system layer opens a file's folder to sync it (after a journal is
// removed, or at the first sync of a new one) through this call.
int openFolder(const char* path, int* descriptor)
{
    const int rc = reinterpret_cast<int (*)(const char*, int*)>(openDirectory)(path, descriptor);
    if (rc == SQLITE_OK && record && record->watches(path)) note(step(Step::FolderSync));
    return rc;
}

}  // namespace

PowerCut::PowerCut(const QString& folder, bool refuseLog) : record_(std::make_unique<Record>())
{
    if (record) throw std::logic_error("one PowerCut at a time");
    record_->folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath()).toStdString() + '/';
    record_->refuseLog = refuseLog;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const std::string path = record_->folder + QFile::encodeName(name).toStdString();
        record_->names[path] = static_cast<int>(record_->contents.size());
        record_->current[path] = static_cast<int>(record_->contents.size());
        record_->contents.push_back(file.readAll());
    }
    record = record_.get();
    underlying = sqlite3_vfs_find(nullptr);
    openDirectory = underlying->xGetSystemCall(underlying, "openDirectory");
    if (!openDirectory) throw std::logic_error("the system layer opens no folders to sync");
    underlying->xSetSystemCall(underlying, "openDirectory",
                               reinterpret_cast<sqlite3_syscall_ptr>(openFolder));
    layer = *underlying;
    layer.zName = "quorvane-powercut";
    layer.szOsFile = static_cast<int>(sizeof(File)) + underlying->szOsFile;
    layer.xOpen = xOpen;
    layer.xDelete = xDelete;
    sqlite3_vfs_register(&layer, 1);
}

PowerCut::~PowerCut()
{
    sqlite3_vfs_unregister(&layer);
    sqlite3_vfs_register(underlying, 1);
    underlying->xSetSystemCall(underlying, "openDirectory", openDirectory);
    record = nullptr;
}

int PowerCut::steps() const
{
    const std::lock_guard<std::mutex> guard(record_->mutex);
    return static_cast<int>(record_->steps.size());
}

int PowerCut::folderSyncs(int step) const
{
    const std::lock_guard<std::mutex> guard(record_->mutex);
    int syncs = 0;
    for (int i = 0; i < step && i < int(record_->steps.size()); ++i)
        syncs += record_->steps[i].kind == Step::FolderSync;
    return syncs;
}

void PowerCut::restore(int step, const QString& into) const
{
    const std::lock_guard<std::mutex> guard(record_->mutex);
    // What the files hold and what the folder lists, as the system sees
    // them and as the disk keeps them.
    std::vector<QByteArray> now = record_->contents;
    std::vector<QByteArray> kept = record_->contents;
    std::map<std::string, int> listed = record_->names;
    std::map<std::string, int> listedKept = record_->names;
    for (int i = 0; i < step && i < int(record_->steps.size()); ++i) {
        const Step& s = record_->steps[std::size_t(i)];
        switch (s.kind) {
        case Step::Write: {
            QByteArray& bytes = now[s.file];
            const qsizetype end = s.offset + s.bytes.size();
            if (bytes.size() < end) bytes.append(QByteArray(end - bytes.size(), '\0'));
            bytes.replace(s.offset, s.bytes.size(), s.bytes);
            break;
        }
        case Step::Truncate:
            now[s.file].resize(s.offset);
            break;
        case Step::Sync:
            kept[s.file] = now[s.file];
            break;
        case Step::Make:
            listed[s.name] = s.file;
            break;
        case Step::Remove:
            listed.erase(s.name);
            break;
        case Step::FolderSync:
            listedKept = listed;
            break;
        }
    }
    QDir().mkpath(into);
    for (const auto& [path, number] : listedKept) {
        const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
        QFile file(QDir(into).filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(kept[number]) != kept[number].size())
            throw std::runtime_error("the state after the cut could not be written");
    }
}

}  // namespace quorvane::test
