// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The toolkit seam over Qt: message boxes, event processing and waits, the
// steady clock and the ways the program ends.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "toolkit/toolkit.h"

namespace quorvane {

class QtToolkit : public Toolkit {
public:
    // Ends the process with a status. The program's own way leaves at once,
    // from however deep inside nested event processing it is called; tests
    // put something harmless in its place.
    using Terminate = std::function<void(int status)>;

    QtToolkit();
    explicit QtToolkit(Terminate terminate);

    void messageBox(const QString& text) override;
    void processEvents() override;
    void waitProcessingEvents(double seconds) override;
    double timer() override;
    void repaintMainWindow() override;
    void endProgram() override;
    void fatalError(const QString& text) override;

    // The window that repaintMainWindow() repaints.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // Leaves the process at once: no close handler, no event loop unwinding,
    // no destructors. Every write of progress is already durable by then.
    static void terminateNow(int status);

private:
    Terminate terminate_;
    QElapsedTimer clock_;
    QPointer<QWidget> mainWindow_;
};

}  // namespace quorvane
