// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/boardview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/boardspeech.h"
#include "display/surface.h"

namespace quorvane {

namespace {

// The square under the cursor's top-left corner in board pixels: the
// squares start 20 pixels in, 46 apart.
QRect squareArea(int x, int y)
{
    return QRect(20 + 46 * (x - 1), 20 + 46 * (y - 1), 47, 47);
}

// The board as a screen reader sees it: named "Board", or after the cursor
// square while the cursor shows, and described piece by piece.
class BoardAccessible : public QAccessibleWidget {
public:
    explicit BoardAccessible(BoardView* view) : QAccessibleWidget(view, QAccessible::Canvas) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* view = static_cast<const BoardView*>(widget());
        switch (t) {
            case QAccessible::Name:
                if (view->cursorShown() && view->position()) return squareText(view);
                return QStringLiteral("Board");
            case QAccessible::Description:
                return view->position() ? describePosition(*view->position()) : QString();
            case QAccessible::Value:
                return view->cursorShown() && view->position() ? squareText(view) : QString();
            default:
                return QAccessibleWidget::text(t);
        }
    }

private:
    static QString squareText(const BoardView* view)
    {
        const QPoint at = view->cursorSquare();
        return quorvane::squareText(*view->position(), at.x(), at.y());
    }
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
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

}  // namespace quorvane
