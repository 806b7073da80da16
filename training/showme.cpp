// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Show: frame the square to which white should move, and count the test as
// missed. The move itself is left for the user to click.

#include "training/commandscope.h"
#include "training/trainer.h"

namespace quorvane {

void Trainer::ShowMeClick()
{
    if (busy()) return;
    CommandScope scope(CommandInProgress);

    const QString nextTest = QString::fromLatin1(kNextTestInstruction);
    if (LineFinished) {
        toolkit_.messageBox(
            QStringLiteral("It is checkmate. Click anywhere on the board for the next test"));
        Say(nextTest);
        return;
    }

    // After a line that ended with black's reply there is nothing to show:
    // the next click brings the next test.
    const MoveEntry next = line.peek();
    if (!next.isMove()) {
        Say(nextTest);
        return;
    }

    Say(QStringLiteral("White should move here."));
    DestX = static_cast<std::int16_t>(next.endX());
    DestY = static_cast<std::int16_t>(next.endY());
    const QPoint corner = painter.squareCorner(DestX, DestY);
    const int x0 = corner.x() - 20;
    const int y0 = corner.y() - 20;
    const QRgb red = paletteColour(12);
    painter.PicBoard.outlineBox(x0 + 19, y0 + 19, x0 + 67, y0 + 67, red);
    painter.PicBoard.outlineBox(x0 + 20, y0 + 20, x0 + 66, y0 + 66, red);
    painter.PicBoard.outlineBox(x0 + 21, y0 + 21, x0 + 65, y0 + 65, red);
    AttemptShown();
    if (observer) observer->answerShown(DestX, DestY);
    SetXStatus();
}

}  // namespace quorvane
