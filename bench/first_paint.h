// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The end of every start-up the benchmarks time: the process ends as soon
// as a watched widget has been painted once with what it should show.

#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

class ExitAfterFirstPaint : public QObject {
public:
    // `ready` tells whether a paint shows what the start-up is timed to.
    explicit ExitAfterFirstPaint(std::function<bool()> ready = [] { return true; })
        : ready_(std::move(ready))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && ready_())
            QMetaObject::invokeMethod(
                this, [] { ::_exit(0); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> ready_;
};
