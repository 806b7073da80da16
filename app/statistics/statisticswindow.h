// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The statistics window: the cycles of training as a chart (thinking time
// per cycle as bars, the clean share as a line, the target of half the
// previous cycle's time as points) and as tables, the running cycle against
// the one before per book, and the slowest and missed tests of the last
// finished cycle. A double click on one of those tests goes to that test.
// Below them, the reviews the memory model asks for: how many tests are due
// today, overdue and new, and a chart of the tests due per day ahead.

#include <QWidget>
#include <functional>

#include "store/history.h"
#include "training/fsrs.h"
#include "training/historyfigures.h"

class QChartView;
class QTableWidget;
class QLabel;

namespace quorvane {

class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    // `read` reads the history whenever the window shows it anew;
    // `chooseTest` is called with the book and test of a test
    // double-clicked.
    StatisticsWindow(std::function<History()> read, std::function<void(int, int)> chooseTest,
                     QWidget* parent = nullptr);

    // Reads the history again and shows it. A history that cannot be read
    // is said in the window, which then shows no figures.
    void refresh();

    // The chart shows this many cycles at most, the last ones.
    static constexpr int kChartCycles = 15;
    // The chart of reviews shows this many days from today on.
    static constexpr int kDueDays = 28;

    QChartView* chartView() const { return chart_; }
    QTableWidget* cyclesTable() const { return cycles_; }
    QTableWidget* booksTable() const { return books_; }
    QTableWidget* slowestTable() const { return slowest_; }
    QTableWidget* missedTable() const { return missed_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* dueLabel() const { return due_; }
    QChartView* dueChartView() const { return dueChart_; }

private:
    void display(const Statistics& statistics);
    void showChart(const Statistics& statistics);
    void showDue(const TestMemories& memories, const QVector<QPair<int, int>>& collection);
    void testDoubleClicked(QTableWidget* table, int row);

    std::function<History()> read_;
    std::function<void(int, int)> chooseTest_;
    QChartView* chart_;
    QLabel* summary_;
    QLabel* due_;
    QChartView* dueChart_;
    QString readError_;
    QMap<QPair<int, int>, QString> sources_;
    QTableWidget* cycles_;
    QTableWidget* books_;
    QTableWidget* slowest_;
    QTableWidget* missed_;
};

}  // namespace quorvane
