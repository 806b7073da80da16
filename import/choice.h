// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Choosing puzzles: filters over the puzzle CSV's own columns (rating,
// themes, popularity, number of plays) and the mate depth, and the layout
// that says how many books of each depth a collection holds.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "import/puzzlesource.h"

namespace quorvane::import {

struct PuzzleFilter {
    std::optional<int> minRating, maxRating;
    std::optional<int> minPopularity, minPlays;
    int minDepth = 0, maxDepth = 0;  // 0: no bound
    QStringList allThemes;           // every one of these
    QStringList anyThemes;           // at least one of these

    // The name of the filter the puzzle's columns fail ("rating", "themes",
    // "popularity", "plays", "depth"), or an empty text. The depth is the
    // one the themes state; a puzzle without it passes here and is held
    // to the depth its line proves (depthAllowed).
    QString refusal(const SourcePuzzle& puzzle) const;
    bool depthAllowed(int depth) const;
};

// Reads "1200-1600", "1200-", "-1600" or "1500" into a range. False when the
// text is none of these.
bool parseRange(const QString& text, std::optional<int>* low, std::optional<int>* high);

// Books of each mate depth, in the order the books come: the bundled
// collection has books 1-5 mate in 2, 6-10 mate in 3, 11-15 mate in 4.
struct Layout {
    QVector<QPair<int, int>> depthBooks;  // (depth, books)

    static Layout bundled();
    // "2:5,3:5,4:5". Empty on a text that is not a layout of at most 15
    // books of depths 1 to 4.
    static std::optional<Layout> parse(const QString& text);
    int wanted(int depth) const;  // puzzles of that depth, 0 if none
    int total() const;
};

// The puzzles a layout takes, held until the run ends: at most the
// layout's own number of records, whatever the input's size.
class Selection {
public:
    explicit Selection(const Layout& layout) : layout_(layout) {}
    struct Taken {
        int rating;  // INT_MAX when the source has none: such puzzles go last
        QByteArray record;
        QString note;  // its line of the manifest
    };
    bool wants(int depth) const { return takenOf(depth) < layout_.wanted(depth); }
    bool full() const;
    void add(int depth, Taken taken);
    int takenOf(int depth) const;
    // Every record in book order: the layout's depths in turn, easiest
    // (lowest rating) first within a depth, the order read on a tie.
    QList<Taken> ordered() const;
    // One line per depth that fell short: "mate in 3: 12 of 50 found".
    QStringList shortfall() const;

private:
    Layout layout_;
    QMap<int, QList<Taken>> taken_;
};

}  // namespace quorvane::import
