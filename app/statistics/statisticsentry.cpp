// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The entry points of the statistics library, which the main window looks
// up by name once it loads the library (app/statistics/statisticsloader.h).

#include <QtGlobal>

#include "app/statistics/statisticsloader.h"
#include "app/statistics/statisticswindow.h"

using quorvane::StatisticsHooks;
using quorvane::StatisticsWindow;

extern "C" Q_DECL_EXPORT QWidget* quorvaneMakeStatisticsWindow(const StatisticsHooks* hooks,
                                                               QWidget* parent)
{
    return new StatisticsWindow(hooks->read, hooks->chooseTest, parent);
}

extern "C" Q_DECL_EXPORT void quorvaneRefreshStatisticsWindow(QWidget* window)
{
    static_cast<StatisticsWindow*>(window)->refresh();
}

// The two signatures must stay those that the loader looks them up with.
static_assert(
    std::is_same_v<decltype(&quorvaneMakeStatisticsWindow), quorvane::MakeStatisticsWindowFn>);
static_assert(std::is_same_v<decltype(&quorvaneRefreshStatisticsWindow),
                             quorvane::RefreshStatisticsWindowFn>);
