// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one narrow seam between the training logic and the window system.
// The core calls only these interfaces; the window layer implements them
// over Qt widgets, and the tests implement them with recording fakes, so the
// whole training loop can run headless and every message can be checked.

#include <QRgb>
#include <QString>
#include <QStringList>

namespace quorvane {

inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;
inline constexpr const char* kAppTitle = "Quorvane";

// "Version 2.0.0", as the splash and the about box show it.
QString versionText();

// What the program asks of the window system beyond its own controls.
class Toolkit {
public:
    virtual ~Toolkit() = default;

    // A message box with the text, an OK button, no icon and the caption
    // "Quorvane"; returns when it is closed.
    virtual void messageBox(const QString& text) = 0;

    // Lets queued window events (repaints, clicks, menu commands) run.
    virtual void processEvents() = 0;

    // Lets window events run as they come, in the order processEvents()
    // would run them, until `seconds` have passed on the clock of timer();
    // between them the thread sleeps. Handlers that run meanwhile may start
    // commands of their own: the caller guards against them.
    virtual void waitProcessingEvents(double seconds) = 0;

    // Elapsed seconds on a steady clock (about 10 ms resolution is enough).
    virtual double timer() = 0;

    // How long after a new test appears input still counts as meant for the
    // test before it, and is dropped: a double click after check mate would
    // otherwise have its second click judged on a test nobody has seen.
    virtual double inputSettleSeconds() { return 0.5; }

    // Repaints the main window at once.
    virtual void repaintMainWindow() = 0;

    // Ends the program at once; no close handler runs.
    virtual void endProgram() = 0;

    // Reports a failure that no handler caught, then ends the program.
    virtual void fatalError(const QString& text) = 0;
};

// A label whose caption and text colour the training logic sets.
class Label {
public:
    virtual ~Label() = default;
    virtual void setCaption(const QString& text) = 0;
    virtual QString caption() const = 0;
    virtual void setForeColor(QRgb colour) = 0;
    virtual QRgb foreColor() const = 0;
};

// The score grid: a table with one fixed header row and one fixed column,
// driven with the operations of a classic flex grid.
class ScoreGrid {
public:
    virtual ~ScoreGrid() = default;
    // Empties the text of every cell, the header included.
    virtual void clear() = 0;
    virtual void refresh() = 0;
    // Number of rows, the fixed header row included.
    virtual void setRows(int rows) = 0;
    virtual int rows() const = 0;
    // Appends a row; its cells are separated by tab characters from column 0.
    virtual void addItem(const QString& tabSeparatedCells) = 0;
    // Header texts, column count and alignment: "<On |<1 |...", '|' between
    // columns, a leading '<' for left alignment.
    virtual void setFormatString(const QString& format) = 0;
    virtual void setColWidth(int column, int twips) = 0;
    virtual int colWidth(int column) const = 0;
    // Size of the control in the main window's pixels.
    virtual void setWidth(int pixels) = 0;
    virtual void setHeight(int pixels) = 0;
    virtual void setRow(int row) = 0;
    virtual int row() const = 0;
    virtual void setCol(int column) = 0;
    virtual int col() const = 0;
    virtual void setFocus() = 0;
    virtual QString text(int row, int column) const = 0;
    // Marks the cell of a test as due for review; a refill of the rows
    // takes every mark away.
    virtual void setDue(int /*row*/, int /*column*/, bool /*due*/) {}
};

}  // namespace quorvane
