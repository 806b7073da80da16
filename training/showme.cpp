// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Show: frame the square to which white should move, and count the test as
// missed. The move itself is left for the user to click. Hint costs less:
// it frames the piece that moves and stores no miss; asked again for the
// same move, it shows the square as Show does.

#include "training/commandscope.h"
#include "training/trainer.h"

namespace quorvane {

namespace {

// A frame three pixels wide centred on the outline of screen square (x, y)
// of the stored board, where the painter's view draws it.
void frameSquare(BoardPainter& painter, int x, int y, QRgb colour)
{
    Surface& board = painter.PicBoard;
    const QPoint corner = painter.squareCorner(x, y);
    const int x0 = corner.x() - 20;
    const int y0 = corner.y() - 20;
    board.outlineBox(x0 + 19, y0 + 19, x0 + 67, y0 + 67, colour);
    board.outlineBox(x0 + 20, y0 + 20, x0 + 66, y0 + 66, colour);
    board.outlineBox(x0 + 21, y0 + 21, x0 + 65, y0 + 65, colour);
}

}  // namespace

void Trainer::ShowMeClick()
{
    if (dropsInput()) return;
    CommandScope scope(CommandInProgress);

    if (LineFinished) {
        toolkit_.messageBox(
            QStringLiteral("It is checkmate. Click anywhere on the board for the next test"));
        Say(QString::fromLatin1(kNextTestInstruction));
        return;
    }
    showAnswer();
}

void Trainer::showAnswer()
{
    // After a line that ended with black's reply there is nothing to show:
    // the next click brings the next test.
    const MoveEntry next = line.peek();
    if (!next.isMove()) {
        Say(QString::fromLatin1(kNextTestInstruction));
        return;
    }

    Say(QStringLiteral("White should move here."));
    DestX = static_cast<std::int16_t>(next.endX());
    DestY = static_cast<std::int16_t>(next.endY());
    frameSquare(painter, DestX, DestY, paletteColour(12));
    AttemptShown();
    if (observer) observer->answerShown(DestX, DestY);
    SetXStatus();
}

void Trainer::HintClick()
{
    if (dropsInput()) return;
    CommandScope scope(CommandInProgress);

    const MoveEntry next = line.peek();
    if (LineFinished || !next.isMove()) {
        Say(QString::fromLatin1(kNextTestInstruction));
        return;
    }
    if (hintedAt_ == line.MoveIndex) {
        showAnswer();
        return;
    }

    // Light magenta: neither Show's red nor the keyboard cursor's blue, and
    // it stands out on the white and on the grey squares.
    hintedAt_ = line.MoveIndex;
    Say(QStringLiteral("White moves this piece."));
    frameSquare(painter, next.startX(), next.startY(), paletteColour(13));
    AttemptHinted();
    if (observer) observer->pieceHinted(next.startX(), next.startY());
}

}  // namespace quorvane
