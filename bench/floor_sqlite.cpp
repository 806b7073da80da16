// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// For comparison only: the floor window with one line of text that also
// opens Quorbase.mdb in the working directory through Qt's SQLite driver
// and reads one row, before it is shown. It ends after its first paint.
// What it costs above the plain floor is what any program pays that shows
// text and reads this database with Qt.

#include <QApplication>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral("Quorbase.mdb"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    QString firstBoard;
    if (db.open()) {
        QSqlQuery query(QStringLiteral("select Board from Games"), db);
        if (query.next()) firstBoard = query.value(0).toString();
    }
    ExitAfterFirstPaint firstPaint;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(632, 434);
    new QLabel(firstBoard.isEmpty() ? QStringLiteral("No database") : firstBoard.left(32), &window);
    window.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
