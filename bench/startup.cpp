// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Start-up as the program does it, timed from outside: the program's own
// start, with its Start command pressed at once, and the main window with
// the first open test loaded from Quorbase.mdb in the working directory.
// The process ends as soon as the board has been painted with that test on
// it.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/application.h"
#include "app/boardview.h"
#include "app/mainwindow.h"
#include "app/splashwindow.h"
#include "first_paint.h"

int main(int argc, char* argv[])
{
    quorvane::ReadAhead readAhead;
    QApplication app(argc, argv);
    readAhead.wait();
    quorvane::prepareApplication();

    quorvane::ProgramWindows windows;
    const QLabel* lblBook = nullptr;
    ExitAfterFirstPaint firstPaint([&] { return lblBook && !lblBook->text().isEmpty(); });
    windows.mainWindowBuilt = [&](quorvane::MainWindow& mainWindow) {
        lblBook = mainWindow.lblBook;
        mainWindow.PicBoard->installEventFilter(&firstPaint);
    };
    windows.show();
    // The user's press of Start, without the user's delay.
    QTimer::singleShot(0, windows.splash().cmdStart, &QAbstractButton::click);
    return app.exec();
}
