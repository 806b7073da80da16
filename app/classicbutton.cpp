// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/classicbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace quorvane {

// Paints the button in layers: the style's bevel without text or icon, then the picture and the
// wrapped caption placed by hand, then the focus frame. The style supplies the contents area,
// which moves by the style's shift while the button is down or checked, so picture and caption
// move together. Turning auto-default off keeps a focused button in a dialog from becoming the one
// Enter presses.
ClassicButton::ClassicButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setAutoDefault(false);
}

void ClassicButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The caption is kept aside first, because the option goes to the style without text or icon.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (isDown() || isChecked()) {
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }

    int flags = Qt::AlignHCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;

    if (!icon().isNull()) {
        // The picture takes the room above one line of caption.
        const int textHeight = caption.isEmpty() ? 0 : fontMetrics().height();
        // The smallest limit wins: with 32-pixel icons, a 60 by 40 area and a 14-pixel line, the
        // side is 26.
        const int side = std::min({iconSize().width(), area.width(), area.height() - textHeight});
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap picture = icon().pixmap(QSize(side, side), devicePixelRatio(), mode);
        const QRect pictureArea(area.left(), area.top(), area.width(), area.height() - textHeight);
        const QSize shown = picture.deviceIndependentSize().toSize();
        painter.drawPixmap(
            QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, shown, pictureArea), picture);
        // QRect's bottom is its last row, hence the + 1: rows 0 to 39 with a 14-pixel line give
        // top 26, leaving exactly 14 rows.
        area.setTop(area.bottom() - textHeight + 1);
        flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignVCenter;
    }
    style()->drawItemText(&painter, area, flags, option.palette, isEnabled(), caption,
                          QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace quorvane
