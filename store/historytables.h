// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the history's writer and reader share: the check that the tables
// Attempts and Cycles have the shape this program writes, and the engine's
// own words for an error.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace quorvane::historytables {

// The engine's own words for an error, without Qt's wrapping.
QString engineText(const QSqlError& error);

// A file's name without its folder, for messages.
QString shortName(const QString& path);

// A forward-only query, finished when it goes.

struct Query {
    explicit Query(const QSqlDatabase& db) : query(db) { query.setForwardOnly(true); }
    ~Query() { query.finish(); }
    QSqlQuery query;
};

// The columns of a table; empty when there is no such table.
QStringList columnsOf(const QSqlDatabase& db, const QString& table, QString& error);

// What is wrong with the history tables of db, or an empty text; `exists`
// says whether they are there at all.
QString historyDamage(const QSqlDatabase& db, bool& exists);

}  // namespace quorvane::historytables
