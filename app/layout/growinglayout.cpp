// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/layout/growinglayout.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace quorvane {

namespace {

// The designed board: nine squares' worth of pixels across, the squares
// and the frame around them.
constexpr int kDesignedSquare = 46;
constexpr int kSquaresAcross = 9;

}  // namespace

GrowingLayout::GrowingLayout(QWidget* client, Controls controls)
    : QObject(client), client_(client), controls_(std::move(controls))
{
    QVector<QWidget*> all = controls_.left + controls_.right;
    all << controls_.board << controls_.bottomLeft << controls_.panelText;
    for (QWidget* widget : all) {
        if (!widget) continue;
        designed_.push_back({widget, widget->geometry()});
        if (widget->parentWidget() == client_)
            designedRight_ = std::max(designedRight_, widget->geometry().right() + 1);
    }
    designedBoard_ = controls_.board->geometry();
    // Never smaller than designed, also with a line below it (the test's
    // source): the window grows to make room.
    client_->setMinimumSize(designedRight_, designedBoard_.bottom() + 1);
    client_->installEventFilter(this);
}

int GrowingLayout::squareSideFor(QSize size) const
{
    // What the design gives the rest of the row, and the board's top.
    const int besides = designedRight_ - designedBoard_.width();
    const int across = (size.width() - besides) / kSquaresAcross;
    const int down = (size.height() - designedBoard_.top()) / kSquaresAcross;
    return std::max(kDesignedSquare, std::min(across, down));
}

bool GrowingLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize) layOut();
    return false;
}

void GrowingLayout::layOut()
{
    side_ = squareSideFor(client_->size());
    const int grown = kSquaresAcross * (side_ - kDesignedSquare);
    // Centred only once grown: as designed, the controls keep their places
    // whatever room is left beside them.
    const int shift = grown > 0 ? std::max(0, (client_->width() - designedRight_ - grown) / 2) : 0;
    // The controls that size themselves to what they hold (the grid to its
    // books) keep their size: only the board and the panel are sized here.
    for (const Placed& placed : designed_) {
        QWidget* widget = placed.widget;
        QPoint at = placed.designed.topLeft() + QPoint(shift, 0);
        if (widget == controls_.board) {
            widget->setGeometry(QRect(at, placed.designed.size() + QSize(grown, grown)));
            continue;
        }
        if (widget == controls_.panelText) {
            // Inside the panel's frame, which moves it.
            widget->resize(widget->width(), placed.designed.height() + grown);
            continue;
        }
        if (controls_.right.contains(widget)) at += QPoint(grown, 0);
        if (widget == controls_.bottomLeft) at += QPoint(0, grown);
        widget->move(at);
        if (widget == controls_.panel)
            widget->resize(widget->width(), placed.designed.height() + grown);
    }
}

}  // namespace quorvane
