// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading the attempt history (store/history.h), from an open connection or
// straight from a file.

#include <QString>

#include "store/database.h"
#include "store/history.h"

namespace quorvane {

// Reads the history of an open connection; empty when the tables were never
// made.
History readHistory(Connection& connection);
// Reads the history of the database file at path without changing what it
// holds (no tables made, no checkpoint): the export's way in. A journal that
// a stopped writer left behind is rolled back first, as every reader must.
History readHistoryFile(const QString& path);

}  // namespace quorvane
