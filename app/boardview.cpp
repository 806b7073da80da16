// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/boardview.h"

#include <QMouseEvent>
#include <QPainter>

#include "display/surface.h"

namespace quorvane {

BoardView::BoardView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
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

}  // namespace quorvane
