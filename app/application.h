// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "app/qttoolkit.h"

namespace quorvane {

// Reads, on a second thread, the desktop's font configuration, which the
// first text measured needs and which is the largest single cost of the
// program's start. Made before the QApplication, it reads it while the
// application connects to the display. wait() before the first window.
class ReadAhead {
public:
    ReadAhead();
    ~ReadAhead();
    // Waits for the thread, and starts connecting to the session bus on a
    // thread of its own. On a scaled display another thread then renders
    // the pieces at the display's scale (SpriteSet::renderAhead) while the
    // splash is built and shown.
    void wait();

private:
    std::thread reader_;
    std::thread bus_;
};

class MainWindow;
class SplashWindow;

// The program's windows as it runs them: the splash first; its Start builds
// the main window, with its training session, and shows it. The main window
// exists only once Start is pressed, so Quit on the splash never touches the
// database.
class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // Shows the splash.
    void show();
    SplashWindow& splash() { return *splash_; }

    // Called with the main window once it is built, before it is shown.
    std::function<void(MainWindow&)> mainWindowBuilt;

private:
    QtToolkit toolkit_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<SplashWindow> splash_;
};

// Gives the running QApplication the program's name, version, icon and
// style. Called once, right after the QApplication is made.
void prepareApplication();

}  // namespace quorvane
