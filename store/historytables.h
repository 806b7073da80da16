// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the history's writer and reader share: the check that the tables
// Attempts and Cycles have the shape this program writes.

#include <QString>
#include <QStringList>

struct sqlite3;

namespace quorvane::historytables {

// A file's name without its folder, for messages.
QString shortName(const QString& path);

// The columns of a table; empty when there is no such table.
QStringList columnsOf(sqlite3* db, const QString& table, QString& error);

// What is wrong with the history tables of db, or an empty text; `exists`
// says whether they are there at all.
QString historyDamage(sqlite3* db, bool& exists);

}  // namespace quorvane::historytables
