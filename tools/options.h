// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command-line options that choose and check puzzles, shared by
// quorvane-import and quorvane-collection.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

#include "import/importer.h"

namespace quorvane::import {

struct ImportOptionSet {
    QList<QCommandLineOption> all;
    ImportOptionSet();
    // Fills options from the parsed command line; false, with the reason,
    // on a value that cannot be read.
    bool read(const QCommandLineParser& parser, ImportOptions* options, QString* error) const;
};

// "2-4", "3", "-3": mate depths within 1 to 4 (0 for a bound not given).
bool readDepthRange(const QString& text, int* minDepth, int* maxDepth, QString* error);
// --jobs, one per core when not given.
bool readJobs(const QCommandLineParser& parser, int* jobs, QString* error);

// --keys any|unique: whether a proven mate is kept when more than one
// square mates at a white move of its line. `byDefault` is said in the help.
QCommandLineOption keysOption(KeyRule byDefault);
// Sets rule when --keys is given, and leaves it when not.
bool readKeys(const QCommandLineParser& parser, KeyRule* rule, QString* error);

}  // namespace quorvane::import
