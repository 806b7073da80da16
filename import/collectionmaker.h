// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Making a named collection in the user's data folder, as every command
// that makes one does it: the name reserved for the whole run, the folder
// built under a temporary name (removed when the run fails or is stopped by
// a signal), its Quorbase.mdb built from the cmate.dat the run wrote with
// every test new, and the whole folder renamed into place at the end, so a
// collection is either whole or not there.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

#include "import/choice.h"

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

// The options of every command that makes a collection: --replace,
// --layout, --machine and --if-short.
struct CollectionOptionSet {
    QCommandLineOption replace, layout, machine, ifShort;
    CollectionOptionSet();
    QList<QCommandLineOption> all() const { return {replace, layout, machine, ifShort}; }
    // The plan for the collection `name`, and the layout (the bundled one
    // unless given). False, with the reason, on a value that cannot be used.
    bool read(const QCommandLineParser& parser, const QString& name, CollectionPlan* plan,
              Layout* layout, QString* error) const;
};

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
