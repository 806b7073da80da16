// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files and folders a run makes under a temporary name, removed when the
// run is ended by a signal (interrupt, terminate, hang-up), so that nothing
// half-made is left behind. A kill that cannot be caught leaves them to the
// next run, which removes leftovers whose process is gone.

#include <QString>

namespace quorvane::import {

// Called once at start: ends the process on SIGINT, SIGTERM and SIGHUP after
// removing every path still registered.
void removeTemporariesOnSignals();
// Registered paths are removed last first: register a folder before the
// files in it.
void registerTemporary(const QString& path);
void unregisterTemporary(const QString& path);

// Folders and files named "<prefix><pid>" in `folder` whose process no longer runs.
void removeLeftovers(const QString& folder, const QString& prefix);

}  // namespace quorvane::import
