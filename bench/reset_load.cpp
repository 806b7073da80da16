// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the program's waits cost the processor: the program's own start on
// Quorbase.mdb in the working directory, then, round after round, a Reset
// from its menu (two one-second waits with its notice on the board) and a
// click on the board (a miss or a right square: either way a move and its
// reply slide across the board). Prints one tab-separated line per command:
//   reset <wall us> <processor us>
//   move <wall us> <processor us>
// The processor time is the whole process's, every thread's.

#include <time.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "app/boardview.h"
#include "app/mainwindow.h"
#include "app/splashwindow.h"

namespace {

struct Reading {
    double wall = 0;
    double processor = 0;
};

Reading now()
{
    timespec wall{}, processor{};
    clock_gettime(CLOCK_MONOTONIC, &wall);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processor);
    return {wall.tv_sec * 1e6 + wall.tv_nsec / 1e3,
            processor.tv_sec * 1e6 + processor.tv_nsec / 1e3};
}

template <typename Command>
void measure(const char* name, Command command)
{
    const Reading before = now();
    command();
    const Reading after = now();
    std::printf("%s\t%.0f\t%.0f\n", name, after.wall - before.wall,
                after.processor - before.processor);
    std::fflush(stdout);
}

// The centre of the board's square in column `x` and row `y`, both 1 to 8.
QPointF squareCentre(int x, int y)
{
    return QPointF(20 + 46 * (x - 1) + 23, 20 + 46 * (y - 1) + 23);
}

void click(QWidget* board, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, board->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(board, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, board->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(board, &release);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    quorvane::prepareApplication();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;

    quorvane::ProgramWindows windows;
    quorvane::MainWindow* window = nullptr;
    windows.mainWindowBuilt = [&](quorvane::MainWindow& built) { window = &built; };
    windows.show();
    QTimer::singleShot(0, windows.splash().cmdStart, &QAbstractButton::click);

    // Once the test is on the board and the window has had a moment to
    // settle, the rounds run from the event loop, as a user's commands do.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window || !window->isVisible() || window->lblBook->text().isEmpty()) return;
        poll.stop();
        QTimer::singleShot(500, [&] {
            for (int round = 0; round < rounds; ++round) {
                measure("reset", [&] { window->mnuReset->trigger(); });
                QCoreApplication::processEvents();
                measure("move", [&] { click(window->PicBoard, squareCentre(1, 1)); });
                QCoreApplication::processEvents();
            }
            std::fflush(stdout);
            ::_exit(0);
        });
    });
    poll.start(50);
    return app.exec();
}
