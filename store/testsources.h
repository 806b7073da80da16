// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the tests of a collection came from, as its manifest.tsv says: one
// line per test, its book and test, then the file and the puzzle's place in
// it, the mate depth, the rating, the White, Black, Site and Date tags and,
// for the mates of the player's own games, the Event and Round tags, the
// move number, the move played there and whether it found the mate; then,
// for a puzzle of the public file, its themes; last, how many squares mate
// at each white move of the line ("2,1"; not there in a manifest written
// before they were counted, nor for a line not proven).

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace quorvane {

// The fields of a manifest line after its book and test, in order. A line
// holds those its source knows, up to the last it has a value for.
namespace manifest {
enum Field {
    File,
    Place,
    Depth,
    Rating,
    White,
    Black,
    Site,
    Date,
    Event,
    Round,
    MoveNumber,
    Played,
    Found,
    Themes,
    Keys,
    FieldCount
};
}  // namespace manifest

// Whether a PGN tag's value says something: PGN writes "?" for a tag not
// known, and "????.??.??" for a date.
bool knownTag(const QString& value);

// Text from outside (a PGN tag, a file's name, a puzzle's id) as a field of
// the manifest holds it: tabs and line breaks (the Unicode line and
// paragraph separators too) become blanks, so the line keeps its fields and
// a window shows it on one line, and every other control character (an
// escape sequence's ESC, DEL, the C1 codes) becomes U+FFFD, so that listing
// a collection on a terminal shows the text and never runs it; so do the
// bidirectional embeddings, overrides and isolates, which would turn the
// rest of the line around where it is shown. Letters of every script stay,
// with the joiners and marks their words need.
QString manifestField(QString text);

// The game a test came from, in one line: "Henry Buckle - Anna Nemo, Club
// championship, 2023.01.10, round 3: 12. Kxd1, mate in 2 missed". The
// fields are those of a manifest line after its book and test. A puzzle
// without players is named by its file and place ("puzzles.csv, puzzle
// 0a1b2"); an empty text when the fields say nothing. Fields of a manifest
// written before manifestField() are shown as it would have kept them.
QString testSource(const QStringList& fields);

// (book, test) to its source, for the manifest in `folder`; empty when there
// is none or it cannot be read.
QMap<QPair<int, int>, QString> readTestSources(const QString& folder);

// (book, test) to the fields of its manifest line after book and test (the
// side and the move before left out: store/testsides.h), for
// the manifest in `folder`; empty when there is none or it cannot be read.
QMap<QPair<int, int>, QStringList> readManifest(const QString& folder);

// (book, test) to the squares that mate at each white move of its line, as
// the manifest in `folder` counted them ("2,1"), for the tests it counted.
QMap<QPair<int, int>, QString> readTestKeys(const QString& folder);

}  // namespace quorvane
