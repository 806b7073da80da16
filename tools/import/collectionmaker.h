// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Making a named collection in the user's data folder, as every command
// that makes one does it: the name reserved for the whole run, the folder
// built under a temporary name (removed when the run fails or is stopped by
// a signal), its Quorbase.mdb built from the cmate.dat the run wrote with
// every test new, and the whole folder renamed into place at the end, so a
// collection is either whole or not there.

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace quorvane::import {

struct CollectionPlan {
    QString name;
    bool replace = false;
    // For the window: "short" and "done" lines on standard output.
    bool machine = false;
    // When a depth falls short: "keep", "discard" or "ask" (read keep or
    // discard from standard input).
    QString ifShort = QStringLiteral("keep");
};

// Why the --if-short value cannot be used, or an empty text.
QString ifShortProblem(const QString& value);

// Whether a run whose depths fell short (shortfall not empty) keeps what
// it found: says so on standard output for the window, asks when told to.
bool keepShortfall(const QStringList& shortfall, const CollectionPlan& plan, QTextStream& out,
                   QTextStream& err);

// Makes the collection. `fill` writes the records and the manifest to the
// two paths it is given and returns whether the collection is to be made
// (having said why not when it is not). The exit code of the command: 0
// when the collection is in place, 1 otherwise.
int makeCollection(
    const CollectionPlan& plan, QTextStream& out, QTextStream& err,
    const std::function<bool(const QString& records, const QString& manifest)>& fill);

}  // namespace quorvane::import
