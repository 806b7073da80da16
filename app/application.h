// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <thread>

namespace quorvane {

// Reads, on a second thread, what the first windows need from disk: the
// desktop's font configuration, which the first text measured needs and
// which is the largest single cost of the program's start, and the built-in
// pictures. Made before the QApplication, it reads them while the
// application connects to the display. wait() before the first window.
class ReadAhead {
public:
    ReadAhead();
    ~ReadAhead();
    // Waits for the thread and hands the pictures to builtInPicture().
    void wait();

private:
    QHash<QString, QImage> pictures_;
    std::thread reader_;
};

// Gives the running QApplication the program's name, version, icon and
// style. Called once, right after the QApplication is made.
void prepareApplication();

}  // namespace quorvane
