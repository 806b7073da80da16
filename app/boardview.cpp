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
    if (surface_) painter.drawImage(event->rect().topLeft(), surface_->image(), event->rect());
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
