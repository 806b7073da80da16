// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// For comparison only: the floor window with one line of text that also
// opens Quorbase.mdb in the working directory through SQLite's own
// interface, read-only, and reads one row before it is shown. It ends after
// its first paint. What it costs above the plain floor is the least any
// program pays that shows text and reads this database: no driver layer
// sits between it and the engine.

#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QString firstBoard;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2("Quorbase.mdb", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "select Board from Games", -1, &query, nullptr) == SQLITE_OK &&
            sqlite3_step(query) == SQLITE_ROW)
            firstBoard =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)),
                                  sqlite3_column_bytes(query, 0));
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    ExitAfterFirstPaint firstPaint;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(632, 434);
    new QLabel(firstBoard.isEmpty() ? QStringLiteral("No database") : firstBoard.left(32), &window);
    window.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
