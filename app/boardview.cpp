// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/boardview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/access/boardspeech.h"
#include "display/surface.h"
#include "position/sideview.h"

namespace quorvane {

namespace {

// The square under the cursor's top-left corner in board pixels: the
// squares start 20 pixels in, 46 apart.
QRect squareArea(int x, int y)
{
    return QRect(20 + 46 * (x - 1), 20 + 46 * (y - 1), 47, 47);
}

// The board as a screen reader sees it: named "Board", described by the
// square under the cursor, with its 64 squares as children, a row at a time from the top left
// as drawn. While the cursor shows, the square under it has the focus.
class SquareAccessible : public QAccessibleInterface {
public:
    SquareAccessible(BoardView* view, int index) : view_(view), index_(index) {}

    QPoint square() const { return QPoint(index_ % 8 + 1, index_ / 8 + 1); }

    bool isValid() const override { return view_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !view_ || !view_->position()) return QString();
        // The square drawn here, by its real name.
        const SideView side = view_->sideView() ? *view_->sideView() : SideView();
        const QPoint real = side.realSquare(side.storedOfDrawn(square()));
        return squareText(side.realPosition(*view_->position()), real.x(), real.y());
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!view_) return QRect();
        const QRect area = view_->toView(squareArea(square().x(), square().y()));
        return QRect(view_->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        if (!view_ || !view_->isVisible()) {
            state.invisible = true;
            return state;
        }
        const bool underCursor = view_->cursorShown() && view_->cursorSquare() == square();
        state.focused = underCursor && view_->hasFocus();
        state.selected = underCursor;
        return state;
    }

private:
    QPointer<BoardView> view_;
    int index_;
};

class BoardAccessible : public QAccessibleWidget {
public:
    explicit BoardAccessible(BoardView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~BoardAccessible() override
    {
        for (QAccessible::Id id : squares_) {
            if (id) QAccessible::deleteAccessibleInterface(id);
        }
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* view = static_cast<const BoardView*>(widget());
        switch (t) {
            case QAccessible::Name:
                return QStringLiteral("Board");
            case QAccessible::Description: {
                // The square under the cursor: the position is read whole
                // when a test appears and when asked, not on every return.
                if (!view->position()) return QString();
                const SideView side = view->sideView() ? *view->sideView() : SideView();
                const QPoint real = side.realSquare(side.storedOfDrawn(view->cursorOrStart()));
                return squareText(side.realPosition(*view->position()), real.x(), real.y());
            }
            default:
                return QAccessibleWidget::text(t);
        }
    }

    int childCount() const override { return 64; }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= 64) return nullptr;
        QAccessible::Id& id = squares_[index];
        if (!id) {
            id = QAccessible::registerAccessibleInterface(
                new SquareAccessible(static_cast<BoardView*>(widget()), index));
        }
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int index = 0; index < 64; ++index) {
            if (squares_[index] && QAccessible::accessibleInterface(squares_[index]) == child)
                return index;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const auto* view = static_cast<const BoardView*>(widget());
        const QPoint at = view->toBoard(view->mapFromGlobal(QPoint(x, y)));
        for (int index = 0; index < 64; ++index) {
            if (squareArea(index % 8 + 1, index / 8 + 1).contains(at)) return child(index);
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const auto* view = static_cast<const BoardView*>(widget());
        if (!view->hasFocus()) return nullptr;
        if (!view->cursorShown()) return const_cast<BoardAccessible*>(this);
        const QPoint at = view->cursorSquare();
        return child(BoardView::squareIndex(at.x(), at.y()));
    }

private:
    mutable QAccessible::Id squares_[64] = {};
};

QAccessibleInterface* boardFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(BoardView::staticMetaObject.className()) &&
        object->isWidgetType())
        return new BoardAccessible(static_cast<BoardView*>(object));
    return nullptr;
}

}  // namespace

BoardView::BoardView(QWidget* parent) : QWidget(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(&boardFactory), true);
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
}

int BoardView::squareIndex(int x, int y)
{
    return 8 * (y - 1) + (x - 1);
}

QRect BoardView::cursorFrame(int x, int y)
{
    return QRect(23 + 46 * (x - 1), 23 + 46 * (y - 1), 41, 41);
}

qreal BoardView::boardScale() const
{
    const int pixels = surface_ ? surface_->width() : 414;
    return width() > pixels ? qreal(width()) / pixels : 1.0;
}

QRect BoardView::toView(const QRect& board) const
{
    const qreal scale = boardScale();
    if (scale == 1.0) return board;
    return QRectF(QPointF(board.topLeft()) * scale, QSizeF(board.size()) * scale).toAlignedRect();
}

QPoint BoardView::toBoard(QPointF at) const
{
    const qreal scale = boardScale();
    if (scale == 1.0) return at.toPoint();
    // The board pixel drawn on the device pixel under the point: a surface
    // gives pixel b the device pixels from round(b x scale) up to
    // round((b + 1) x scale).
    const qreal device = deviceScale();
    const auto pixel = [&](qreal v) {
        return int(std::floor((std::floor(v * devicePixelRatioF()) + 0.5) / device));
    };
    return QPoint(pixel(at.x()), pixel(at.y()));
}

void BoardView::setCoordinates(bool shown, bool turned)
{
    if (shown == coordinates_ && turned == turned_) return;
    coordinates_ = shown;
    turned_ = turned;
    update();
}

void BoardView::paintCoordinates(QPainter& painter) const
{
    // In the frame around the squares, on its own dark grey: the ranks
    // between the left band and the first file, the files below the shadow.
    // Light grey, and small enough to keep clear of the squares.
    QFont font = this->font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(192, 192, 192));
    for (int i = 0; i < 8; ++i) {
        const int file = turned_ ? 7 - i : i;
        const int rank = turned_ ? i : 7 - i;
        painter.drawText(QRect(20 + 46 * i, 397, 46, 17), Qt::AlignCenter,
                         QString(QChar(u'a' + file)));
        painter.drawText(QRect(9, 20 + 46 * i, 11, 46), Qt::AlignCenter,
                         QString(QChar(u'1' + rank)));
    }
}

void BoardView::setSurface(Surface* surface)
{
    surface_ = surface;
    // A piece picked up is put back whenever the board changes (a move, a
    // frame, the next test): it was picked on the board as it was.
    if (surface_)
        surface_->setChangedCallback([this] {
            dropPicked();
            update();
        });
    update();
}

void BoardView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgb(Surface::kDarkGrey));
    if (!surface_) return;
    const qreal boardScale = this->boardScale();
    if (boardScale != 1.0) {
        // Grown with the window: the surface is drawn at the device pixels
        // of the larger board, so it covers them one for one too.
        painter.drawImage(QRectF(rect()), surface_->image(), QRectF(surface_->image().rect()));
        painter.scale(boardScale, boardScale);
    } else if (surface_->scale() == 1.0) {
        painter.drawImage(event->rect().topLeft(), surface_->image(), event->rect());
    } else {
        // The image carries its scale, so it covers the board's pixels with
        // its own device pixels, one for one when the scales agree.
        painter.drawImage(QPointF(0, 0), surface_->image());
    }
    if (coordinates_) paintCoordinates(painter);
    if (cursorShown_) {
        // Drawn over the surface, never into it: the pieces and the frames
        // drawn on the board stay as they are, and the next paint of the
        // square takes the cursor away. Blue outside, yellow inside, so it
        // shows on light and dark squares alike.
        const QRect outer = cursorFrame(cursor_.x(), cursor_.y());
        const QRect inner = outer.adjusted(1, 1, -1, -1);
        for (const auto& [box, colour] :
             {std::pair{outer, QColor(0, 0, 255)}, std::pair{inner, QColor(255, 255, 0)}}) {
            painter.fillRect(QRect(box.left(), box.top(), box.width(), 1), colour);
            painter.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), colour);
            painter.fillRect(QRect(box.left(), box.top(), 1, box.height()), colour);
            painter.fillRect(QRect(box.right(), box.top(), 1, box.height()), colour);
        }
    }
    if (!picked_.isNull()) {
        // The piece picked up: a green frame inside its square.
        const QRect box = cursorFrame(picked_.x(), picked_.y()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(QColor(0, 160, 0), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
    }
    if (dragging_ && !dragged_.isNull()) {
        painter.setOpacity(0.85);
        painter.drawImage(dragAt_ - QPoint(22, 22), dragged_);
        painter.setOpacity(1);
    }
    if (deviceScale() != surface_->scale() && !scaleChangePending_) {
        // Shown on a screen of another scale than the board was drawn for,
        // or grown with the window: it is drawn again, once this paint is
        // over.
        scaleChangePending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                scaleChangePending_ = false;
                if (surface_ && deviceScale() != surface_->scale())
                    emit deviceScaleChanged(deviceScale());
            },
            Qt::QueuedConnection);
    }
}

bool BoardView::event(QEvent* event)
{
    // Moved to another screen: repaint, which finds out about the scale.
    if (event->type() == QEvent::ScreenChangeInternal) update();
    return QWidget::event(event);
}

void BoardView::setPiecePicking(std::function<bool(QPoint square)> canPick)
{
    canPick_ = std::move(canPick);
    dropPicked();
}

void BoardView::dropPicked()
{
    if (picked_.isNull() && !dragging_) return;
    picked_ = QPoint();
    dragging_ = false;
    update();
}

QPoint BoardView::squareAt(QPoint at)
{
    const auto hit = [](int pixel) {
        for (int n = 1; n <= 8; ++n) {
            if (46 * (n - 1) + 21 < pixel && pixel < 46 * (n - 1) + 67) return n;
        }
        return 0;
    };
    const int x = hit(at.x()), y = hit(at.y());
    return x && y ? QPoint(x, y) : QPoint();
}

void BoardView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint at = toBoard(event->position());
    const QPoint square = squareAt(at);
    if (canPick_ && !square.isNull() && canPick_(square)) {
        putBackOnRelease_ = picked_ == square;
        picked_ = square;
        pressedAt_ = at;
        update();
        if (!putBackOnRelease_) emit piecePicked(square);
        return;
    }
    if (!picked_.isNull() && !square.isNull()) {
        const QPoint from = picked_;
        dropPicked();
        emit pieceMoved(from, square);
        return;
    }
    dropPicked();
    emit mouseDown(at.x(), at.y());
}

void BoardView::mouseMoveEvent(QMouseEvent* event)
{
    if (picked_.isNull() || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint at = toBoard(event->position());
    if (!dragging_ && (at - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    if (!dragging_ && surface_) {
        // The picture of the piece's square, as the board shows it, goes
        // with the pointer; the square itself stays as it is until the drop.
        const qreal scale = surface_->scale();
        const QRect area = squareArea(picked_.x(), picked_.y()).adjusted(1, 1, -1, -1);
        dragged_ = surface_->image().copy(QRect(area.topLeft() * scale, area.size() * scale));
        dragged_.setDevicePixelRatio(scale);
    }
    dragging_ = true;
    dragAt_ = at;
    update();
}

void BoardView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_) {
        // A click on the piece picked up puts it back.
        if (putBackOnRelease_) dropPicked();
        putBackOnRelease_ = false;
        return;
    }
    putBackOnRelease_ = false;
    const QPoint square = squareAt(toBoard(event->position()));
    const QPoint from = picked_;
    dragging_ = false;
    update();
    // Let go on its own square, or off the squares: still picked up.
    if (square.isNull() || square == from) return;
    dropPicked();
    emit pieceMoved(from, square);
}

void BoardView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void BoardView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
            moveCursor(-1, 0);
            break;
        case Qt::Key_Right:
            moveCursor(1, 0);
            break;
        case Qt::Key_Up:
            moveCursor(0, -1);
            break;
        case Qt::Key_Down:
            moveCursor(0, 1);
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!cursorShown_) {
                QWidget::keyPressEvent(event);
                return;
            }
            // Picking up a piece works from the keyboard too.
            if (canPick_ && canPick_(cursor_)) {
                picked_ = picked_ == cursor_ ? QPoint() : cursor_;
                update();
                if (!picked_.isNull()) emit piecePicked(picked_);
            } else if (!picked_.isNull()) {
                const QPoint from = picked_;
                dropPicked();
                emit pieceMoved(from, cursor_);
            } else {
                emit squareChosen(cursor_.x(), cursor_.y());
            }
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void BoardView::focusOutEvent(QFocusEvent* event)
{
    // Leaving the board by Tab or the mouse takes the cursor away; a
    // message box or a menu in between does not.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
        reason == Qt::MouseFocusReason)
        hideCursor();
    QWidget::focusOutEvent(event);
}

QPoint BoardView::cursorOrStart() const
{
    if (cursorShown_) return cursor_;
    const QPoint start = cursorStart_ ? cursorStart_() : QPoint(5, 5);
    if (start.x() < 1 || start.x() > 8 || start.y() < 1 || start.y() > 8) return QPoint(5, 5);
    return start;
}

bool BoardView::jumpToPiece(QChar piece)
{
    if (!position_) return false;
    const QPoint from = cursorOrStart();
    const int start = squareIndex(from.x(), from.y());
    for (int step = 1; step <= 64; ++step) {
        const int index = (start + step) % 64;
        const int x = index % 8 + 1;
        const int y = index / 8 + 1;
        // The piece drawn there, in its real colours.
        const SideView side = sideView_ ? *sideView_ : SideView();
        const QPoint stored = side.storedOfDrawn(QPoint(x, y));
        if (side.realPiece((*position_)(9 - stored.y(), stored.x())) != piece) continue;
        const QPoint before = cursor_;
        cursor_ = QPoint(x, y);
        cursorShown_ = true;
        cursorChanged(before);
        return true;
    }
    return false;
}

void BoardView::moveCursor(int dx, int dy)
{
    const QPoint before = cursor_;
    if (!cursorShown_) {
        cursor_ = cursorOrStart();
        cursorShown_ = true;
    }
    // No wrap: the cursor stops at the board's edges.
    cursor_ = QPoint(std::clamp(cursor_.x() + dx, 1, 8), std::clamp(cursor_.y() + dy, 1, 8));
    cursorChanged(before);
}

void BoardView::hideCursor()
{
    if (!cursorShown_) return;
    cursorShown_ = false;
    cursorChanged(cursor_);
}

void BoardView::cursorChanged(QPoint before)
{
    update(toView(squareArea(before.x(), before.y())));
    update(toView(squareArea(cursor_.x(), cursor_.y())));
    // The screen reader follows the square under the cursor as the focus.
    if (cursorShown_ && hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(squareIndex(cursor_.x(), cursor_.y()));
        QAccessible::updateAccessibility(&focus);
    }
}

}  // namespace quorvane
