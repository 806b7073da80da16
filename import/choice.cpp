// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/choice.h"

#include <algorithm>
#include <climits>

namespace quorvane::import {

QString PuzzleFilter::refusal(const SourcePuzzle& puzzle) const
{
    if (minRating || maxRating) {
        if (!puzzle.rating || (minRating && *puzzle.rating < *minRating) ||
            (maxRating && *puzzle.rating > *maxRating))
            return QStringLiteral("rating");
    }
    if (minPopularity && (!puzzle.popularity || *puzzle.popularity < *minPopularity))
        return QStringLiteral("popularity");
    if (minPlays && (!puzzle.plays || *puzzle.plays < *minPlays)) return QStringLiteral("plays");
    for (const QString& theme : allThemes)
        if (!puzzle.themes.contains(theme)) return QStringLiteral("themes");
    if (!anyThemes.isEmpty() &&
        std::none_of(anyThemes.begin(), anyThemes.end(),
                     [&](const QString& t) { return puzzle.themes.contains(t); }))
        return QStringLiteral("themes");
    if (puzzle.statedDepth && !depthAllowed(puzzle.statedDepth)) return QStringLiteral("depth");
    return {};
}

bool PuzzleFilter::depthAllowed(int depth) const
{
    return (!minDepth || depth >= minDepth) && (!maxDepth || depth <= maxDepth);
}

bool parseRange(const QString& text, std::optional<int>* low, std::optional<int>* high)
{
    const QString t = text.trimmed();
    const qsizetype dash = t.indexOf(u'-', 1);  // a leading minus belongs to the number
    auto number = [](QStringView side, std::optional<int>* into) {
        if (side.trimmed().isEmpty()) return true;
        bool ok = false;
        const int n = side.trimmed().toInt(&ok);
        if (ok) *into = n;
        return ok;
    };
    low->reset();
    high->reset();
    if (t.isEmpty()) return false;
    if (t.startsWith(u'-') && t.size() > 1 && dash < 0) return number(QStringView(t).mid(1), high);
    if (dash < 0) return number(t, low) && number(t, high);
    return number(QStringView(t).left(dash), low) && number(QStringView(t).mid(dash + 1), high) &&
           (*low || *high);
}

Layout Layout::bundled()
{
    return Layout{{{2, 5}, {3, 5}, {4, 5}}};
}

std::optional<Layout> Layout::parse(const QString& text)
{
    Layout layout;
    int books = 0;
    for (const QString& entry : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList pair = entry.split(u':');
        bool okDepth = false, okBooks = false;
        const int depth = pair.value(0).trimmed().toInt(&okDepth);
        const int count = pair.value(1).trimmed().toInt(&okBooks);
        if (pair.size() != 2 || !okDepth || !okBooks || depth < 1 || depth > 4 || count < 1 ||
            layout.wanted(depth))
            return std::nullopt;
        layout.depthBooks.append({depth, count});
        books += count;
    }
    if (layout.depthBooks.isEmpty() || books > 15) return std::nullopt;
    return layout;
}

int Layout::wanted(int depth) const
{
    for (const auto& [d, books] : depthBooks)
        if (d == depth) return books * 10;
    return 0;
}

int Layout::total() const
{
    int n = 0;
    for (const auto& entry : depthBooks) n += entry.second * 10;
    return n;
}

bool Selection::full() const
{
    for (const auto& entry : layout_.depthBooks)
        if (wants(entry.first)) return false;
    return true;
}

void Selection::add(int depth, Taken taken)
{
    Q_ASSERT(wants(depth));
    taken_[depth].append(std::move(taken));
}

int Selection::takenOf(int depth) const
{
    return int(taken_.value(depth).size());
}

QList<Selection::Taken> Selection::ordered() const
{
    QList<Taken> all;
    for (const auto& entry : layout_.depthBooks) {
        QList<Taken> ofDepth = taken_.value(entry.first);
        std::stable_sort(ofDepth.begin(), ofDepth.end(),
                         [](const Taken& a, const Taken& b) { return a.rating < b.rating; });
        all += ofDepth;
    }
    return all;
}

QStringList Selection::shortfall() const
{
    QStringList lines;
    for (const auto& [depth, books] : layout_.depthBooks)
        if (wants(depth))
            lines << QStringLiteral("mate in %1: %2 of %3 found")
                         .arg(depth)
                         .arg(takenOf(depth))
                         .arg(books * 10);
    return lines;
}

}  // namespace quorvane::import
