// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A power cut, played back: while a PowerCut lives, every connection opened
// goes through the test file layer (support/filelayer.h), and the cut
// records, in order, what happens to the files of one folder: writes,
// truncations and syncs of each file, files made and removed, and syncs of
// the folder itself. A power cut after any of those steps keeps only what
// had been synced by then: a file holds what it held at its last sync, and
// the folder lists the files it listed at its last sync, so a file removed
// since comes back and a file made since is gone. restore() writes that
// state into another folder, where the engine finds it as a restarted
// machine would.

#include <QString>
#include <memory>

namespace quorvane::test {

class PowerCut {
public:
    // Watches `folder`; its files as they are now count as on the disk.
    // With refuseLog, the layer offers no shared memory, as some file
    // systems do not: the engine then cannot switch a file to the
    // write-ahead log and keeps its rollback journal.
    explicit PowerCut(const QString& folder, bool refuseLog = false);
    ~PowerCut();
    PowerCut(const PowerCut&) = delete;
    PowerCut& operator=(const PowerCut&) = delete;

    // The steps recorded so far; a cut can come after any of them (0: before
    // the first).
    int steps() const;
    // Writes into the folder `into` the files of the watched folder as a
    // power cut after `step` steps leaves them.
    void restore(int step, const QString& into) const;
    // How many of the first `step` steps synced the watched folder.
    int folderSyncs(int step) const;

private:
    struct Record;

    std::unique_ptr<Record> record_;
};

}  // namespace quorvane::test
