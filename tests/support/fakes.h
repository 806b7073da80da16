// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Recording stand-ins for the window system, so the training logic runs
// headless and every message the user would see can be checked.

#include <QStringList>
#include <QVector>
#include <functional>

#include "toolkit/toolkit.h"

namespace quorvane::test {

class FakeToolkit : public Toolkit {
public:
    void messageBox(const QString& text) override;
    void processEvents() override;
    // Recorded in `waits`. The time passes on the fake clock, with events
    // processed between two readings, so input comes in as often as the
    // tick allows; the wait ends at the first reading at or past its end.
    void waitProcessingEvents(double seconds) override;
    // A clock that moves on by `tick` seconds at every reading, so waits end
    // quickly and deterministically.
    double timer() override;
    // The fake's input comes as fast as a test makes it; a test of the
    // settling gives it a length.
    double inputSettleSeconds() override { return settle; }
    void repaintMainWindow() override { ++repaints; }
    void endProgram() override { ended = true; }
    void fatalError(const QString& text) override
    {
        fatalErrors << text;
        ended = true;
    }

    QStringList messages;
    QStringList fatalErrors;
    int processEventsCalls = 0;
    // The length of every wait, in order.
    QVector<double> waits;
    int repaints = 0;
    bool ended = false;
    double now = 0.0;
    double tick = 0.005;
    double settle = 0.0;
    // Also run Qt's own pending events (posted clicks in tests).
    bool runQtEvents = true;
    // Runs inside processEvents, to inject input in the middle of a handler.
    std::function<void()> onProcessEvents;
};

class FakeLabel : public Label {
public:
    void setCaption(const QString& text) override
    {
        caption_ = text;
        history << text;
    }
    QString caption() const override { return caption_; }
    void setForeColor(QRgb colour) override { colour_ = colour; }
    QRgb foreColor() const override { return colour_; }

    // Every caption set, in order.
    QStringList history;

private:
    QString caption_;
    QRgb colour_ = 0;
};

// An in-memory flex grid.
class FakeGrid : public ScoreGrid {
public:
    void clear() override;
    void refresh() override {}
    void setRows(int rows) override;
    int rows() const override { return static_cast<int>(cells_.size()); }
    void addItem(const QString& tabSeparatedCells) override;
    void setFormatString(const QString& format) override;
    void setColWidth(int column, int twips) override;
    int colWidth(int column) const override;
    void setWidth(int pixels) override { width = pixels; }
    void setHeight(int pixels) override { height = pixels; }
    void setRow(int row) override { row_ = row; }
    int row() const override { return row_; }
    void setCol(int column) override { col_ = column; }
    int col() const override { return col_; }
    void setFocus() override { ++focusCalls; }
    QString text(int row, int column) const override;
    void setDue(int row, int column, bool due) override;
    // The cells marked due, as "book/test" in book and test order.
    QStringList dueCells() const;

    int width = 0;
    int height = 0;
    int focusCalls = 0;

private:
    int columns_ = 2;
    QVector<QStringList> cells_{QStringList(2)};
    QVector<int> widths_;
    int row_ = 1;
    int col_ = 1;
    QVector<QPair<int, int>> due_;
};

}  // namespace quorvane::test
