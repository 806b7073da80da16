// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The training window grows its board with the window. Up to the designed
// size every control stays where the design put it. In a larger window the
// board grows, square, by a whole pixel a square at a time, so that it is
// drawn at the screen's own pixels as on a scaled display; the columns
// beside it move with its edges, the Show button keeps to its bottom and
// the instruction panel takes the height it gains. The whole is centred
// across a window wider than it needs.

#include <QObject>
#include <QRect>
#include <QVector>
#include <utility>

class QWidget;

namespace quorvane {

class GrowingLayout : public QObject {
public:
    // The controls as the design places them in `client`: `board` the
    // board itself; `left` the column before it (`bottomLeft` keeps to the
    // board's bottom); `right` the column after it, and of those `panel`
    // and `panelText`, the panel's frame and its text, grow downwards.
    struct Controls {
        QWidget* board = nullptr;
        QVector<QWidget*> left;
        QWidget* bottomLeft = nullptr;
        QVector<QWidget*> right;
        QWidget* panel = nullptr;
        QWidget* panelText = nullptr;
    };

    // Takes the controls' present geometry as designed, and lays them out
    // again whenever `client` changes size.
    GrowingLayout(QWidget* client, Controls controls);

    // The side of a board square in window pixels for a client area of
    // `size`: 46, as designed, unless it leaves room for a larger board.
    int squareSideFor(QSize size) const;
    // The side now.
    int squareSide() const { return side_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();

    struct Placed {
        QWidget* widget;
        QRect designed;
    };
    QWidget* client_;
    Controls controls_;
    QVector<Placed> designed_;
    QRect designedBoard_;
    // The right edge of the controls in the client, as designed.
    int designedRight_ = 0;
    int side_ = 46;
};

}  // namespace quorvane
