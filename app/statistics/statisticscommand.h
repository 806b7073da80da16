// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's Statistics command: the statistics window, made by its
// library the first time it is asked for and brought forward after. The
// window hands it the hooks every statistics window is made with.

#include <QPointer>
#include <QWidget>

#include "app/statistics/statisticsloader.h"

namespace quorvane {

class Toolkit;

class StatisticsCommand {
public:
    // The window is made a top-level window of `owner`; a library that
    // cannot be loaded is reported through `toolkit`.
    StatisticsCommand(QWidget* owner, Toolkit& toolkit, StatisticsHooks hooks);

    // Makes the window, or shows it anew if it is open, and brings it
    // forward.
    void show();
    // Shows the history anew in the window, if it is open.
    void refresh();
    // The window while it is open.
    QWidget* window() const { return window_; }

private:
    QWidget* owner_;
    Toolkit& toolkit_;
    StatisticsHooks hooks_;
    // Made by the statistics library, whose class this program does not link.
    QPointer<QWidget> window_;
};

}  // namespace quorvane
