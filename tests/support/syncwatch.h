// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What has reached the disk: while a SyncWatch lives, every connection
// opened goes through the test file layer (support/filelayer.h), and the
// watch keeps, for each file, whether something was written to it (or the
// file cut short) since it was last synced. A power cut keeps what was
// synced; a file whose writes were never synced may come back without them.

#include <QString>
#include <QStringList>
#include <memory>

namespace quorvane::test {

class SyncWatch {
public:
    SyncWatch();
    ~SyncWatch();
    SyncWatch(const SyncWatch&) = delete;
    SyncWatch& operator=(const SyncWatch&) = delete;

    // The files under `folder` that were written since their last sync and
    // still exist.
    QStringList unsynced(const QString& folder) const;
    // The files under `folder` that a connection holds open.
    QStringList open(const QString& folder) const;
    // The databases opened while they, or their log, held writes not yet
    // synced.
    QStringList openedUnsynced() const;
    // From now on every sync takes `ms` milliseconds more, as on a slow disk.
    void slowSyncs(int ms);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quorvane::test
