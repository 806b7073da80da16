// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The score grid control: a table with one fixed header row and one fixed
// book column, driven the way a classic flex grid is driven. The fixed row
// and column are ordinary rows and columns of the table, so row n is book n
// and column n is test n, exactly as the training logic counts them.

#include <QTableWidget>
#include <QVector>
#include <functional>

#include "toolkit/toolkit.h"

namespace quorvane {

class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    // The item of a cell, made on first use with the column's alignment and,
    // for the header row and the book column, the fixed cells' colours.
    QTableWidgetItem* cell(int row, int column);
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const;

    // What a screen reader is told of a cell, from its row, column, text
    // and whether it is marked due; an empty text tells the cell's own text.
    // Asked when the reader asks for the cell.
    using CellSpeech = std::function<QString(int row, int column, const QString& text, bool due)>;
    void setCellSpeech(CellSpeech speech) { cellSpeech_ = std::move(speech); }
    QString cellSpeech(int row, int column, const QString& text, bool due) const
    {
        return cellSpeech_ ? cellSpeech_(row, column, text, due) : QString();
    }
    // Where a cell keeps its mark of a test due for review.
    static constexpr int kDueRole = Qt::UserRole + 1;

signals:
    // A mouse button went down on a book's row, or Enter was pressed on
    // one. The cell under the pointer is already current, so the handler
    // reads the chosen row.
    void mouseDown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double click is not another mouse-down.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Enter on a book's row chooses that book, as a click on it does.
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    QVector<Qt::Alignment> alignments_;
    CellSpeech cellSpeech_;
    bool focusTold_ = false;
};

// The ScoreGrid operations of the training logic over a FlexGrid.
class FlexGridAdapter : public ScoreGrid {
public:
    explicit FlexGridAdapter(FlexGrid* grid);
    ~FlexGridAdapter() override;
    FlexGridAdapter(const FlexGridAdapter&) = delete;
    FlexGridAdapter& operator=(const FlexGridAdapter&) = delete;

    void clear() override;
    void refresh() override;
    void setRows(int rows) override;
    int rows() const override;
    void addItem(const QString& tabSeparatedCells) override;
    void setFormatString(const QString& format) override;
    // Twips in, pixels on the screen: 15 twips to the pixel.
    void setColWidth(int column, int twips) override;
    int colWidth(int column) const override;
    void setWidth(int pixels) override;
    void setHeight(int pixels) override;
    void setRow(int row) override;
    int row() const override;
    void setCol(int column) override;
    int col() const override;
    // Does nothing while the focus is held where it is.
    void setFocus() override;
    void holdFocus(bool held) { focusHeld_ = held; }
    QString text(int row, int column) const override;
    // A test due for review is shaded.
    void setDue(int row, int column, bool due) override;
    bool due(int row, int column) const;

    FlexGrid* grid() const { return grid_; }

private:
    void showCurrentCell();
    // The pixels the header caption of a column needs.
    int headerWidth(int column) const;

    FlexGrid* grid_;
    QMetaObject::Connection followsCurrentCell_;
    QVector<int> widthsInTwips_;
    int row_ = 1;
    int col_ = 1;
    bool focusHeld_ = false;
};

}  // namespace quorvane
