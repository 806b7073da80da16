// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/boardview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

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

// The board as a screen reader sees it: named "Board", described piece by
// piece, with its 64 squares as children, a row at a time from the top left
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
        const QRect area = squareArea(square().x(), square().y());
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
            case QAccessible::Description:
                if (!view->position()) return QString();
                return describePosition(view->sideView()
                                            ? view->sideView()->realPosition(*view->position())
                                            : *view->position());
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
        const QPoint at = view->mapFromGlobal(QPoint(x, y));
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

void BoardView::setSurface(Surface* surface)
{
    surface_ = surface;
    if (surface_) surface_->setChangedCallback([this] { update(); });
    update();
}

void BoardView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgb(Surface::kDarkGrey));
    if (!surface_) return;
    if (surface_->scale() == 1.0) {
        painter.drawImage(event->rect().topLeft(), surface_->image(), event->rect());
    } else {
        // The image carries its scale, so it covers the board's pixels with
        // its own device pixels, one for one when the scales agree.
        painter.drawImage(QPointF(0, 0), surface_->image());
    }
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
    const qreal scale = devicePixelRatioF();
    if (scale != surface_->scale() && !scaleChangePending_) {
        // Shown on a screen of another scale than the board was drawn for:
        // it is drawn again, once this paint is over.
        scaleChangePending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                scaleChangePending_ = false;
                if (surface_ && devicePixelRatioF() != surface_->scale())
                    emit deviceScaleChanged(devicePixelRatioF());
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

void BoardView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint at = event->position().toPoint();
    emit mouseDown(at.x(), at.y());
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
            emit squareChosen(cursor_.x(), cursor_.y());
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

void BoardView::moveCursor(int dx, int dy)
{
    const QPoint before = cursor_;
    if (!cursorShown_) {
        cursor_ = cursorStart_ ? cursorStart_() : QPoint(5, 5);
        if (cursor_.x() < 1 || cursor_.x() > 8 || cursor_.y() < 1 || cursor_.y() > 8)
            cursor_ = QPoint(5, 5);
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
    update(squareArea(before.x(), before.y()));
    update(squareArea(cursor_.x(), cursor_.y()));
    // The screen reader follows the square under the cursor as the focus.
    if (cursorShown_ && hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(squareIndex(cursor_.x(), cursor_.y()));
        QAccessible::updateAccessibility(&focus);
    }
}

}  // namespace quorvane
