// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <thread>

namespace quorvane {

// Reads the desktop's font configuration on a second thread. The first text
// the program measures needs it, and reading it is the largest single cost
// of the program's start; made before the QApplication, this reads it while
// the application connects to the display. wait() before the first window.
class FontConfigurationLoad {
public:
    FontConfigurationLoad();
    ~FontConfigurationLoad();
    void wait();

private:
    std::thread reader_;
};

// Gives the running QApplication the program's name, version, icon and
// style. Called once, right after the QApplication is made.
void prepareApplication();

}  // namespace quorvane
