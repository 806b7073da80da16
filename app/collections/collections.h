// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's collections of puzzles: the bundled puzzles in the data folder
// itself and every collection that quorvane-collection made in a folder of
// its own there, each with its Quorbase.mdb. The collection last opened in
// the window is remembered for the launcher's next start.

#include <QDateTime>
#include <QList>
#include <QString>

#include "store/collectionfolder.h"

namespace quorvane {

// ${XDG_CONFIG_HOME:-$HOME/.config}/quorvane/collection
QString rememberedCollectionFile();

struct CollectionInfo {
    // Empty for the bundled puzzles.
    QString name;
    QString folder;
    int solved = 0, missed = 0, fresh = 0;
    // When the database was last written: a mark stored, a Reset.
    QDateTime lastTrained;
    // Empty, or why its marks could not be read.
    QString error;

    bool bundled() const { return name.isEmpty(); }
    QString database() const { return folder + QStringLiteral("/Quorbase.mdb"); }
    // "bundled puzzles" or the name.
    QString title() const;
};

// The bundled puzzles (when built) and every collection, last trained first.
QList<CollectionInfo> listCollections();
// The collection in `folder`, or none when it is not one.
bool collectionInFolder(const QString& folder, CollectionInfo* info);
// The folder of a collection by name (empty: the bundled puzzles).
QString collectionFolder(const QString& name);

// Writes the name as the one line of the remembered-collection file (an
// empty line for the bundled puzzles). False, with the reason, on failure.
bool rememberCollection(const QString& name, QString* why);
QString rememberedCollection();

// Renames a collection's folder; fails when the new name is taken, not
// allowed or being built. Removes a collection's folder with everything in
// it. Neither touches the bundled puzzles, nor a collection that a program
// has open. False, with the reason, on failure.
bool renameCollection(const QString& from, const QString& to, QString* why);
bool removeCollection(const QString& name, QString* why);

}  // namespace quorvane
