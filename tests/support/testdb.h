// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fixture databases: a temporary folder made the working directory, with a
// Quorbase.mdb holding exactly the rows a test asks for.

#include <QString>
#include <QTemporaryDir>
#include <QVector>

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

// Writes Quorbase.mdb at path with table Games holding rows.
void writeDatabase(const QString& path, const QVector<FixtureRow>& rows);

// The board text of the usual starting position.
QString startingBoardText();

// Rows for books 1..books, ten tests each, every mark `status`; each test
// uses the starting position and the given moves text.
QVector<FixtureRow> fullBooks(int books, const QString& status,
                              const QString& moves = QStringLiteral("1213 8685 0"));

// Reads the Status of (book, puzzle) through a connection of its own.
QString storedStatus(const QString& path, int book, int puzzle);

}  // namespace quorvane::test
