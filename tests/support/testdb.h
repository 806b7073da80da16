// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fixture databases: a temporary folder made the working directory, with a
// Quorbase.mdb holding exactly the rows a test asks for.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>
#include <QVector>
#include <stdexcept>

#include "position/formats.h"

namespace quorvane::test {

struct FixtureRow {
    int book;
    int puzzle;
    QString board;
    QString moves;
    QString status;
};

// A scratch working directory for one test; the previous one is restored
// when it goes away.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Runs fn on a plain connection of its own to path, bypassing the store.
template <typename Fn>
auto withConnection(const QString& path, Fn fn)
{
    const QString name = QUuid::createUuid().toString();
    struct Remover {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{name};
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
    return fn(db);
}

// Writes Quorbase.mdb at path with table Games holding rows.
void writeDatabase(const QString& path, const QVector<FixtureRow>& rows);

// The board text of the usual starting position.
QString startingBoardText();

// The 64-character board text of a position, bottom row first.
QString boardText(const Position& grid);

// Rows for books 1..books, ten tests each, every mark `status`; each test
// uses the starting position and the given moves text.
QVector<FixtureRow> fullBooks(int books, const QString& status,
                              const QString& moves = QStringLiteral("1213 8685 0"));

// Reads the Status of (book, puzzle) through a connection of its own.
QString storedStatus(const QString& path, int book, int puzzle);

}  // namespace quorvane::test
