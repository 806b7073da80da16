// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether marks can be written to an open puzzle database. A file that
// SQLite opens but cannot write (a read-only disk, a file or folder the
// user may not write) reads as well as any other; only the first mark
// would fail, and end the program.

#include <QString>

namespace quorvane {

class Connection;

// Begins a write transaction on the database, rewrites one row as it
// stands, and rolls it back: the write the first mark makes, undone. Empty
// when that works; otherwise why not, in the user's words ("the disk it is
// on is read-only").
QString whyNotWritable(Connection& connection);

}  // namespace quorvane
