// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The visible board: shows the board surface the painter draws on, and
// reports where a mouse button went down, in board pixels. It takes the
// keyboard focus too: the arrow keys move a square cursor over it, and
// Space or Enter chooses the square under the cursor.

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

class QPainter;

namespace quorvane {

class Position;
class SideView;
class Surface;

class BoardView : public QWidget {
    Q_OBJECT
public:
    explicit BoardView(QWidget* parent = nullptr);

    // The surface shown; the view repaints whenever the surface changes.
    void setSurface(Surface* surface);
    // The position on the board, read out to a screen reader.
    void setPosition(const Position* position) { position_ = position; }
    const Position* position() const { return position_; }
    // How the position is drawn and named; none: as it stands.
    void setSideView(const SideView* view) { sideView_ = view; }
    const SideView* sideView() const { return sideView_; }
    // Where the cursor appears when a key first moves it (a screen square).
    void setCursorStart(std::function<QPoint()> start) { cursorStart_ = std::move(start); }

    // Moving the piece itself: when `canPick` is set and says yes for the
    // screen square pressed, the press picks up the piece there instead of
    // being a mouse-down; the next press elsewhere, or letting go of it
    // dragged onto another square, moves it (pieceMoved). Unset: every press
    // is a mouse-down. Space or Enter on the cursor's square picks up and
    // moves in the same way.
    void setPiecePicking(std::function<bool(QPoint square)> canPick);
    // The screen square of the piece picked up; (0, 0) when none is.
    QPoint picked() const { return picked_; }
    void dropPicked();

    // The screen square under board pixel `at`, by the hit rule of the
    // squares; (0, 0) on the frame and the seams.
    static QPoint squareAt(QPoint at);

    // The cursor shows only once a key has moved it.
    bool cursorShown() const { return cursorShown_; }
    // Its screen square, (1, 1) at the top left.
    QPoint cursorSquare() const { return cursor_; }
    void hideCursor();
    // The cursor's square, or where it will appear while it is hidden.
    QPoint cursorOrStart() const;
    // Moves the cursor, shown, to the next square after it (a row at a time
    // from the top left, round to the first) that holds `piece`, a letter
    // of the board text; false, and nothing moves, when none does.
    bool jumpToPiece(QChar piece);

    // Window pixels per board pixel: 1 at the designed size, more when the
    // window has grown the board.
    qreal boardScale() const;
    // Device pixels per board pixel, the scale the board is drawn at.
    qreal deviceScale() const { return devicePixelRatioF() * boardScale(); }
    // A rectangle of board pixels as the window pixels that show it, and
    // the board pixel shown at a point of the window.
    QRect toView(const QRect& board) const;
    QPoint toBoard(QPointF at) const;

    // Files and ranks along the board's left and bottom edges, drawn over
    // the frame around the squares; `turned` when black's side is at the
    // bottom (files h to a, ranks 1 to 8 downwards).
    void setCoordinates(bool shown, bool turned = false);
    bool coordinatesShown() const { return coordinates_; }

    // The index of screen square (x, y) among the board's accessible
    // children: a row at a time from the top left.
    static int squareIndex(int x, int y);

    // The board pixels of the cursor's frame around screen square (x, y):
    // inside the check-mate and Show frames, so it never touches them.
    static QRect cursorFrame(int x, int y);

signals:
    // Any button; (x, y) in pixels from the board's top-left corner.
    void mouseDown(int x, int y);
    // Space or Enter on the cursor's screen square.
    void squareChosen(int x, int y);
    // The piece on screen square `square` was picked up.
    void piecePicked(QPoint square);
    // The piece on screen square `from` was moved to screen square `to`.
    void pieceMoved(QPoint from, QPoint to);
    // The board is shown at a scale other than its surface's: device pixels
    // per board pixel.
    void deviceScaleChanged(qreal scale);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The second press of a double click is not another mouse-down.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveCursor(int dx, int dy);
    // In board pixels.
    void paintCoordinates(QPainter& painter) const;
    void cursorChanged(QPoint before);

    Surface* surface_ = nullptr;
    const Position* position_ = nullptr;
    const SideView* sideView_ = nullptr;
    std::function<QPoint()> cursorStart_;
    QPoint cursor_{5, 5};
    bool cursorShown_ = false;
    bool scaleChangePending_ = false;
    bool coordinates_ = false;
    bool turned_ = false;
    std::function<bool(QPoint)> canPick_;
    QPoint picked_;
    // While a picked piece is dragged: where the pointer is, and the
    // picture of its square that follows it.
    bool dragging_ = false;
    // The press was on the piece already picked up: unless it is dragged,
    // letting go puts it back.
    bool putBackOnRelease_ = false;
    QPoint pressedAt_;
    QPoint dragAt_;
    QImage dragged_;
};

}  // namespace quorvane
