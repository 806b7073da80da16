// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The floor of start-up: the least a Qt program must do to put one window
// on the screen. It shows a plain window of the main window's size and ends
// as soon as that window has been painted once. With --label the window also
// shows one line of text, which is what makes Qt load its font database.

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ExitAfterFirstPaint firstPaint;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.resize(632, 434);
    if (argc > 1 && qstrcmp(argv[1], "--label") == 0)
        new QLabel(QStringLiteral("Click the square where white will move to."), &window);
    window.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
