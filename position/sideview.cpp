// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "position/sideview.h"

#include <QRegularExpression>

namespace quorvane {

SideView::SideView(bool storedMirrored, BoardSide side)
    : trueColours_(storedMirrored && side != BoardSide::White),
      turned_(side == BoardSide::Black || (side == BoardSide::SideToMove && storedMirrored))
{
}

QPoint SideView::realSquare(QPoint stored) const
{
    return trueColours_ ? QPoint(stored.x(), 9 - stored.y()) : stored;
}

QPoint SideView::drawnOfReal(QPoint real) const
{
    return turned_ ? QPoint(9 - real.x(), 9 - real.y()) : real;
}

QPoint SideView::drawnSquare(QPoint stored) const
{
    // Both steps are their own inverse and commute: so is the whole.
    return drawnOfReal(realSquare(stored));
}

QChar SideView::realPiece(QChar stored) const
{
    if (!trueColours_) return stored;
    return stored.isLower() ? stored.toUpper() : stored.toLower();
}

Position SideView::realPosition(const Position& stored) const
{
    if (!trueColours_) return stored;
    Position real;
    for (int row = 1; row <= 8; ++row)
        for (int column = 1; column <= 8; ++column)
            real(9 - row, column) = realPiece(stored(row, column));
    return real;
}

QString SideView::named(const QString& text) const
{
    if (!trueColours_) return text;
    // A square is a file letter and a rank digit, alone or after a piece
    // letter or the x of a capture; not inside a word or a number.
    static const QRegularExpression words(
        QStringLiteral("\\b(?:White|white|Black|black)\\b|(?<![a-wyz0-9])[a-h][1-8](?![0-9])"));
    QString named;
    qsizetype from = 0;
    for (auto it = words.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        named += text.mid(from, match.capturedStart() - from);
        const QString found = match.captured();
        if (found.size() == 2) {
            named += found[0];
            named += QChar(u'0' + 9 - found[1].digitValue());
        } else {
            static const QString swapped[][2] = {
                {QStringLiteral("White"), QStringLiteral("Black")},
                {QStringLiteral("white"), QStringLiteral("black")},
                {QStringLiteral("Black"), QStringLiteral("White")},
                {QStringLiteral("black"), QStringLiteral("white")}};
            for (const auto& pair : swapped)
                if (found == pair[0]) named += pair[1];
        }
        from = match.capturedEnd();
    }
    return named + text.mid(from);
}

}  // namespace quorvane
