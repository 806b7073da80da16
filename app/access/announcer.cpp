// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/access/announcer.h"

#include <QAccessible>
#include <QLabel>

namespace quorvane {

namespace {

constexpr QChar kLineEnd = u'\r';

}  // namespace

Announcer::Announcer(QLabel* panel, QLabel* status, std::function<QString()> blackMove)
    : panel_(panel), status_(status), blackMove_(std::move(blackMove))
{
}

void Announcer::panelChanged(const QString& before, const QString& after)
{
    // A line added below (Chat), or the panel said anew (Say): its first line.
    QString said = after.size() > before.size() && after.startsWith(before)
                       ? after.mid(before.size())
                       : after.section(kLineEnd, 0, 0);
    while (said.endsWith(kLineEnd)) said.chop(1);
    said.replace(kLineEnd, u' ');
    if (said.isEmpty()) return;
    // "White moves..." on a test of black's.
    if (said == QLatin1String("Black moves...") || said == QLatin1String("White moves...")) {
        const QString move = blackMove_ ? blackMove_() : QString();
        // The rook's move of white's castling is said the same way; it is no
        // reply and is not told.
        if (move.isNull()) return;
        said = said.section(u' ', 0, 0) + QStringLiteral(" plays ") + move;
    }
    announce(panel_, said);
}

void Announcer::statusChanged(const QString& before, const QString& after)
{
    if (after == before || after.isEmpty()) return;
    // The panel has just said "Miss." for the same miss.
    if (last_ == after + u'.') return;
    announce(status_, after);
}

void Announcer::announce(QLabel* label, const QString& text)
{
    last_ = text;
    if (!label) return;
    if (label->accessibleDescription() != text) {
        label->setAccessibleDescription(text);
        return;
    }
    QAccessibleEvent event(label, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace quorvane
