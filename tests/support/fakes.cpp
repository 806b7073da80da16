// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fakes.h"

#include <QCoreApplication>
#include <algorithm>

namespace quorvane::test {

void FakeToolkit::messageBox(const QString& text) { messages << text; }

// The hook runs before Qt's queue is emptied, so events it posts are delivered within the same
// call.
void FakeToolkit::processEvents()
{
    ++processEventsCalls;
    if (onProcessEvents) onProcessEvents();
    if (runQtEvents) QCoreApplication::processEvents();
}

void FakeToolkit::waitProcessingEvents(double seconds)
{
    waits << seconds;
    const double start = timer();
    while (timer() - start < seconds) processEvents();
}

double FakeToolkit::timer()
{
    // The clock moves before it is read: with the defaults the first reading is 0.005 and the
    // second 0.01.
    now += tick;
    return now;
}

void FakeGrid::clear()
{
    for (auto& row : cells_) {
        for (auto& cell : row) cell.clear();
    }
    due_.clear();
}

void FakeGrid::setDue(int row, int column, bool due)
{
    due_.removeAll(qMakePair(row, column));
    if (due) due_.append(qMakePair(row, column));
}

QStringList FakeGrid::dueCells() const
{
    QVector<QPair<int, int>> cells = due_;
    std::sort(cells.begin(), cells.end());
    QStringList named;
    for (const auto& [row, column] : cells) named << QStringLiteral("%1/%2").arg(row).arg(column);
    return named;
}

void FakeGrid::setRows(int rows)
{
    cells_.resize(rows);
    // Added rows arrive as empty lists and must be widened before text() can find cells in them.
    for (auto& row : cells_) row.resize(columns_);
}

void FakeGrid::addItem(const QString& tabSeparatedCells)
{
    QStringList row = tabSeparatedCells.split(u'\t');
    row.resize(columns_);
    cells_.append(row);
}

void FakeGrid::setFormatString(const QString& format)
{
    const QStringList headers = format.split(u'|');
    columns_ = static_cast<int>(headers.size());
    widths_.resize(columns_);
    // Row 0 holds the headers, so it must exist even after setRows(0).
    if (cells_.isEmpty()) cells_.append(QStringList());
    for (auto& row : cells_) row.resize(columns_);
    for (int c = 0; c < columns_; ++c) {
        QString header = headers[c];
        // A leading alignment mark is not part of the header: "<Book|>Moves" gives the headers
        // "Book" and "Moves".
        if (header.startsWith(u'<') || header.startsWith(u'>') || header.startsWith(u'^'))
            header.remove(0, 1);
        cells_[0][c] = header;
    }
}

void FakeGrid::setColWidth(int column, int twips)
{
    // Columns skipped over get width 0, while colWidth answers -1 for a column beyond the list.
    if (column >= widths_.size()) widths_.resize(column + 1);
    widths_[column] = twips;
}

int FakeGrid::colWidth(int column) const
{
    return column < widths_.size() ? widths_[column] : -1;
}

QString FakeGrid::text(int row, int column) const
{
    if (row < 0 || row >= cells_.size() || column < 0 || column >= cells_[row].size()) return {};
    return cells_[row][column];
}

}  // namespace quorvane::test
