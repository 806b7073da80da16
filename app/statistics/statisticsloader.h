// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The statistics window lives in a library of its own, with the chart
// library and its OpenGL libraries behind it: a player opens it now and
// then, and every start would otherwise load and relocate them before the
// first paint. The library is loaded the first time the window is asked
// for, from the folder of the installed program's private libraries or, in
// a build tree, from beside the program (or one folder up, for the tests
// and benchmarks).

#include <QString>
#include <functional>

#include "store/history.h"

class QWidget;

namespace quorvane {

// What the window is given: `read` reads the history whenever the window
// shows it anew; `chooseTest` is called with the book and test of a test
// double-clicked.
struct StatisticsHooks {
    std::function<History()> read;
    std::function<void(int, int)> chooseTest;
};

// The library's two entry points, with C names so that they can be looked
// up by name.
using MakeStatisticsWindowFn = QWidget* (*)(const StatisticsHooks* hooks, QWidget* parent);
using RefreshStatisticsWindowFn = void (*)(QWidget* window);
inline constexpr char kMakeStatisticsWindow[] = "quorvaneMakeStatisticsWindow";
inline constexpr char kRefreshStatisticsWindow[] = "quorvaneRefreshStatisticsWindow";

// The file name of the library, the same in the build tree and installed.
inline constexpr char kStatisticsLibrary[] = "quorvane-statistics.so";

class StatisticsLoader {
public:
    // Loads the library if it is not yet loaded and makes the window (a
    // top-level window of `parent`). On failure returns nullptr and says
    // why in `why`.
    static QWidget* make(StatisticsHooks hooks, QWidget* parent, QString* why);
    // Reads the history again and shows it; `window` was made by make().
    static void refresh(QWidget* window);
    // Whether the library has been loaded into this process.
    static bool loaded();
};

}  // namespace quorvane
