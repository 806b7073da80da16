// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's data folder and the collections in it, as every program of
// Quorvane sees them: where the folder is, which names a collection may
// take, and the locks that keep a collection from being renamed, removed or
// replaced under a program that trains on it, and one name from being built
// by two runs at once.

#include <QString>

namespace quorvane {

// ${XDG_DATA_HOME:-$HOME/.local/share}/quorvane
QString collectionsFolder();

// Why `name` cannot name a collection, in the user's words; empty when it
// can. A name is letters, digits, '.', '_' and '-', starting with a letter
// or digit, at most 64 characters, and begins with no name of the data
// folder's own files (Quorbase.mdb and the files SQLite keeps beside it,
// cmate.dat and its temporary copies, Options.Dat): a folder of such a name
// would stand where the bundled puzzles keep their files.
QString collectionNameProblem(const QString& name);
bool validCollectionName(const QString& name);

// An errno value in the user's words: "the disk is read-only", ...
QString plainFileError(int error);

// The sole lock on a collection's Quorbase.mdb, the one a build that
// replaces the file takes: while it is held no program has the collection
// open, and none can open it. Taken once, without waiting; a folder
// without a database needs none and is always granted.
class CollectionLock {
public:
    CollectionLock(const QString& folder, const QString& name);
    ~CollectionLock();
    CollectionLock(const CollectionLock&) = delete;
    CollectionLock& operator=(const CollectionLock&) = delete;

    bool held() const { return why_.isEmpty(); }
    // "NAME is open in another Quorvane window; close it there first."
    QString why() const { return why_; }

private:
    int fd_ = -1;
    QString why_;
};

// A name reserved in the data folder from the start of a build until the
// collection is in place (or the build gives up), so that a second build or
// a rename to the same name is refused at once rather than losing its work
// at the end. The reservation is a lock on a hidden file, ".reserved-NAME",
// which the kernel lets go with the process however it ends.
class NameReservation {
public:
    NameReservation(const QString& dataFolder, const QString& name);
    ~NameReservation();
    NameReservation(const NameReservation&) = delete;
    NameReservation& operator=(const NameReservation&) = delete;

    bool held() const { return why_.isEmpty(); }
    QString why() const { return why_; }
    QString path() const { return path_; }

private:
    int fd_ = -1;
    QString path_;
    QString why_;
};

// Removes the reservations in the data folder that no build holds any more:
// the ".reserved-NAME" file of a build that was killed outright, which no
// signal handler could remove. A reservation that a running build holds is
// left alone.
void removeStaleReservations(const QString& dataFolder);

}  // namespace quorvane
