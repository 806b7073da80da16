// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>
#include <memory>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/qttoolkit.h"
#include "app/splashwindow.h"

int main(int argc, char* argv[])
{
    quorvane::ReadAhead readAhead;
    QApplication app(argc, argv);
    readAhead.wait();
    quorvane::prepareApplication();

    quorvane::QtToolkit toolkit;
    // The main window and its training session exist only once Start is
    // pressed: Quit on the splash never touches the database.
    std::unique_ptr<quorvane::MainWindow> mainWindow;

    quorvane::SplashWindow splash;
    QObject::connect(&splash, &quorvane::SplashWindow::startRequested, &splash, [&] {
        mainWindow = std::make_unique<quorvane::MainWindow>(toolkit);
        toolkit.setMainWindow(mainWindow.get());
        mainWindow->show();
        mainWindow->activateWindow();
    });
    splash.show();
    return app.exec();
}
