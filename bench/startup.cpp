// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Start-up as the program does it, timed from outside: the splash window,
// its Start command pressed at once, the main window with the first open
// test loaded from Quorbase.mdb in the working directory. The process ends
// as soon as the board has been painted with that test on it.

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/application.h"
#include "app/boardview.h"
#include "app/mainwindow.h"
#include "app/qttoolkit.h"
#include "app/splashwindow.h"

namespace {

// Ends the process after the first paint of the board, once a test is on it.
class FirstBoardPaint : public QObject {
public:
    explicit FirstBoardPaint(const QLabel*& lblBook) : lblBook_(lblBook) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && lblBook_ && !lblBook_->text().isEmpty())
            QMetaObject::invokeMethod(
                this, [] { ::_exit(0); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    const QLabel*& lblBook_;
};

}  // namespace

int main(int argc, char* argv[])
{
    quorvane::ReadAhead readAhead;
    QApplication app(argc, argv);
    readAhead.wait();
    quorvane::prepareApplication();

    quorvane::QtToolkit toolkit;
    std::unique_ptr<quorvane::MainWindow> mainWindow;
    const QLabel* lblBook = nullptr;
    FirstBoardPaint firstPaint(lblBook);

    quorvane::SplashWindow splash;
    QObject::connect(&splash, &quorvane::SplashWindow::startRequested, &splash, [&] {
        mainWindow = std::make_unique<quorvane::MainWindow>(toolkit);
        toolkit.setMainWindow(mainWindow.get());
        lblBook = mainWindow->lblBook;
        mainWindow->PicBoard->installEventFilter(&firstPaint);
        mainWindow->show();
        mainWindow->activateWindow();
    });
    splash.show();
    // The user's press of Start, without the user's delay.
    QTimer::singleShot(0, splash.cmdStart, &QAbstractButton::click);
    return app.exec();
}
