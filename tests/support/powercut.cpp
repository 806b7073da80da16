// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/powercut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/filelayer.h"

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

struct PowerCut::Record final : FileObserver {
    std::string folder;  // absolute, with a trailing '/'
    // The files at the start, by name: their numbers and contents.
    std::map<std::string, int> names;
    std::vector<QByteArray> contents;
    // The names as they are now, for giving each step its file.
    std::map<std::string, int> current;
    std::vector<Step> steps;
    std::mutex mutex;
    // Last, so that it goes first: no call tells a record half gone.
    std::optional<FileLayer> layer;

    bool watches(const std::string& name) const
    {
        return name.rfind(folder, 0) == 0 && name.find('/', folder.size()) == std::string::npos;
    }
    void note(Step step)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        steps.push_back(std::move(step));
    }

    void opened(ObservedFile& file, bool made, int rc) override
    {
        if (rc != SQLITE_OK || !watches(file.name)) return;
        const std::lock_guard<std::mutex> guard(mutex);
        const auto known = current.find(file.name);
        if (!made && known != current.end()) {
            file.number = known->second;
        } else {
            file.number = static_cast<int>(contents.size());
            contents.emplace_back();
            current[file.name] = file.number;
            steps.push_back(step(Step::Make, file.number, file.name));
        }
    }
    void written(ObservedFile& file, const void* bytes, int size, sqlite3_int64 offset,
                 int rc) override
    {
        if (rc == SQLITE_OK && file.number >= 0)
            note({Step::Write,
                  file.number,
                  {},
                  offset,
                  QByteArray(static_cast<const char*>(bytes), size)});
    }
    void truncated(ObservedFile& file, sqlite3_int64 size, int rc) override
    {
        if (rc == SQLITE_OK && file.number >= 0) note({Step::Truncate, file.number, {}, size, {}});
    }
    void synced(ObservedFile& file, int rc) override
    {
        if (rc == SQLITE_OK && file.number >= 0) note(step(Step::Sync, file.number));
    }
    void removed(const char* name, int rc) override
    {
        if (rc != SQLITE_OK || !watches(name)) return;
        const std::lock_guard<std::mutex> guard(mutex);
        steps.push_back(step(Step::Remove, -1, name));
        current.erase(name);
    }
    void folderSynced(const char* name) override
    {
        if (watches(name)) note(step(Step::FolderSync));
    }
};

PowerCut::PowerCut(const QString& folder, bool refuseLog) : record_(std::make_unique<Record>())
{
    record_->folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath()).toStdString() + '/';
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const std::string path = record_->folder + QFile::encodeName(name).toStdString();
        record_->names[path] = static_cast<int>(record_->contents.size());
        record_->current[path] = static_cast<int>(record_->contents.size());
        record_->contents.push_back(file.readAll());
    }
    record_->layer.emplace(
        *record_, refuseLog ? FileLayer::SharedMemory::Refused : FileLayer::SharedMemory::Offered);
}

PowerCut::~PowerCut() = default;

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
