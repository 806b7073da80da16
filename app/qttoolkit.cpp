// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qttoolkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>


namespace quorvane {

QtToolkit::QtToolkit() : QtToolkit(&QtToolkit::terminateNow) {}

QtToolkit::QtToolkit(Terminate terminate) : terminate_(std::move(terminate))
{
    clock_.start();
}

void QtToolkit::messageBox(const QString& text)
{
    // Owned by the active window of the program, so it opens over it; it is
    // application modal either way.
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kAppTitle), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // Some styles put a picture on the OK button; the box shows none.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setIcon(QIcon());
    box.exec();
}

void QtToolkit::processEvents()
{
    QCoreApplication::processEvents();
}

void QtToolkit::waitProcessingEvents(double seconds)
{
    // The events run as processEvents() runs them, but when none is queued
    // the thread sleeps until one comes or the timer wakes it at the
    // deadline. Not a nested QEventLoop: that one would end early when the
    // program is told to quit (its last window closed during a wait), and
    // the caller counts on the time having passed.
    const double deadline = timer() + seconds;
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    for (double left = seconds; left > 0; left = deadline - timer()) {
        // Armed again should it have fired a hair before the deadline.
        if (!wake.isActive()) wake.start(static_cast<int>(std::ceil(left * 1000)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

double QtToolkit::timer()
{
    return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
}

void QtToolkit::repaintMainWindow()
{
    if (mainWindow_) mainWindow_->repaint();
}

void QtToolkit::endProgram()
{
    terminate_(EXIT_SUCCESS);
}

void QtToolkit::fatalError(const QString& text)
{
    messageBox(text);
    terminate_(EXIT_FAILURE);
}

void QtToolkit::terminateNow(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace quorvane
