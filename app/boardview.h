// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The visible board: shows the board surface the painter draws on, and
// reports where a mouse button went down, in board pixels.

#include <QWidget>

namespace quorvane {

class Surface;

class BoardView : public QWidget {
    Q_OBJECT
public:
    explicit BoardView(QWidget* parent = nullptr);

    // The surface shown; the view repaints whenever the surface changes.
    void setSurface(Surface* surface);

signals:
    // Any button; (x, y) in pixels from the board's top-left corner.
    void mouseDown(int x, int y);
    // The board is shown at a scale other than its surface's: device pixels
    // per pixel of the window.
    void deviceScaleChanged(qreal scale);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double click is not another mouse-down.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Surface* surface_ = nullptr;
    bool scaleChangePending_ = false;
};

}  // namespace quorvane
