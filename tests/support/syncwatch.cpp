// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/syncwatch.h"

#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/filelayer.h"

namespace quorvane::test {

struct SyncWatch::State final : FileObserver {
    std::mutex mutex;
    // Per file name: written since the last sync.
    std::map<std::string, bool> unsyncedWrites;
    // Per file name: how many connections hold it open.
    std::map<std::string, int> openCount;
    QStringList openedUnsynced;
    std::atomic<int> syncDelayMs{0};
    // Last, so that it goes first: no call tells a watch half gone.
    std::optional<FileLayer> layer;

    bool unsynced(const std::string& name) const
    {
        const auto file = unsyncedWrites.find(name);
        return file != unsyncedWrites.end() && file->second;
    }
    void mark(const ObservedFile& file, bool unsynced)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (!file.name.empty()) unsyncedWrites[file.name] = unsynced;
    }

    void opened(ObservedFile& file, bool, int) override
    {
        if (file.name.empty()) return;
        const std::lock_guard<std::mutex> guard(mutex);
        ++openCount[file.name];
        if ((file.flags & SQLITE_OPEN_MAIN_DB) &&
            (unsynced(file.name) || unsynced(file.name + "-wal")))
            openedUnsynced << QString::fromStdString(file.name);
    }
    void closed(ObservedFile& file) override
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (!file.name.empty() && --openCount[file.name] == 0) openCount.erase(file.name);
    }
    void written(ObservedFile& file, const void*, int, sqlite3_int64, int) override
    {
        mark(file, true);
    }
    void truncated(ObservedFile& file, sqlite3_int64, int) override { mark(file, true); }
    void synced(ObservedFile& file, int rc) override
    {
        if (const int delay = syncDelayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (rc == SQLITE_OK) mark(file, false);
    }
    void removed(const char* name, int rc) override
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (rc == SQLITE_OK) unsyncedWrites.erase(name);
    }
};

SyncWatch::SyncWatch() : state_(std::make_unique<State>())
{
    state_->layer.emplace(*state_);
}

SyncWatch::~SyncWatch() = default;

namespace {

// The names among `files` that lie under `folder` and pass `keep`.
template <class Map, class Keep>
QStringList under(const QString& folder, const Map& files, Keep keep)
{
    const QString absolute = QFileInfo(folder).absoluteFilePath() + u'/';
    QStringList found;
    for (const auto& [name, value] : files) {
        const QString file = QString::fromStdString(name);
        if (file.startsWith(absolute) && keep(file, value)) found << file;
    }
    return found;
}

}  // namespace

QStringList SyncWatch::unsynced(const QString& folder) const
{
    const std::lock_guard<std::mutex> guard(state_->mutex);
    return under(folder, state_->unsyncedWrites, [](const QString& file, bool written) {
        return written && QFileInfo::exists(file);
    });
}

QStringList SyncWatch::open(const QString& folder) const
{
    const std::lock_guard<std::mutex> guard(state_->mutex);
    return under(folder, state_->openCount, [](const QString&, int) { return true; });
}

QStringList SyncWatch::openedUnsynced() const
{
    const std::lock_guard<std::mutex> guard(state_->mutex);
    return state_->openedUnsynced;
}

void SyncWatch::slowSyncs(int ms)
{
    state_->syncDelayMs = ms;
}

}  // namespace quorvane::test
