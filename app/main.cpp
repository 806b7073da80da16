// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>

#include "app/application.h"
#include "app/snapshot.h"

int main(int argc, char* argv[])
{
    quorvane::ReadAhead readAhead;
    QApplication app(argc, argv);
    readAhead.wait();
    quorvane::prepareApplication();

    // Declared after app and so destroyed before it, since widgets must not outlive the
    // QApplication.
    quorvane::ProgramWindows windows;
    windows.show();
    // An unset variable arrives here as a null string.
    quorvane::startSnapshot(windows, qEnvironmentVariable("QUORVANE_SNAPSHOT"));
    return app.exec();
}
