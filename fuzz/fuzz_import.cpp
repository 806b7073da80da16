// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Hostile puzzle files through the importer, engine left out: the input is
// the whole of a downloaded file (PGN or puzzle CSV, told apart by its
// content, as quorvane-import reads it). Every puzzle read is turned into a
// line; every line taken must become a record that says what the line says:
// its board text is the start position, its moves text the moves in order,
// and playing them from the start ends in mate.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "import/puzzleline.h"
#include "import/puzzlesource.h"
#include "position/formats.h"

using namespace quorvane;
using namespace quorvane::import;

namespace {

void require(bool condition, const char* what)
{
    if (condition) return;
    fprintf(stderr, "rule broken: %s\n", what);
    abort();
}

// The trainer's letter for a FEN piece: colours swapped, king 'c', knight 'k'.
QChar trainerLetter(char fenPiece)
{
    static const char kFen[] = "KQRBNPkqrbnp";
    static const char kTrainer[] = "cqrbkpCQRBKP";
    for (int i = 0; i < 12; ++i) {
        if (kFen[i] == fenPiece) return QChar::fromLatin1(kTrainer[i]);
    }
    return kEmptySquare;
}

void checkRecord(const PuzzleLine& line)
{
    require(line.start.sideToMove() == chess::Side::White, "white moves first");
    require(!line.moves.empty() && line.moves.size() % 2 == 1, "the line ends with white's move");
    require(line.depth == static_cast<int>(line.moves.size() + 1) / 2, "depth counts white moves");
    require(formatLimit(line).isEmpty(), "a line taken fits the record");

    const QByteArray record = cmateRecord(line);
    require(record.size() == kMovesTextLength, "a record is 459 bytes");
    const QString movesText = QString::fromLatin1(record.left(395));
    const Position board = Position::fromBoardText(QString::fromLatin1(record.mid(395)));
    for (int sq = 0; sq < 64; ++sq) {
        require(board(chess::rankOf(sq) + 1, chess::fileOf(sq) + 1) ==
                    trainerLetter(line.start.at(sq)),
                "the board text is the start position");
    }

    // The trainer's reading of the moves text: one entry per move, the
    // castling rook's entry after the king's, nothing after the last.
    Line read;
    read.load(movesText);
    chess::Board played = line.start;
    int index = 0;
    for (size_t i = 0; i < line.moves.size(); ++i) {
        const chess::Move& m = line.moves[i];
        const MoveEntry entry = read.entry(++index);
        require(entry.isMove(), "every move has an entry");
        require(entry.r1 == chess::rankOf(m.from) + 1 && entry.c1 == chess::fileOf(m.from) + 1 &&
                    entry.r2 == chess::rankOf(m.to) + 1 && entry.c2 == chess::fileOf(m.to) + 1,
                "the entry is the move");
        if (i % 2 == 0 && m.castling)
            require(read.entry(++index).isMove(), "a castling has the rook's entry");
        played = played.after(m);
    }
    require(index == entryCount(line), "entries counted as written");
    require(!read.entry(index + 1).isMove() && !read.entry(index + 1).isReplyEnd(),
            "nothing follows the mating move");
    require(played.isCheckmate(), "the line ends in mate");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SourceFile file = readPuzzleText(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    require(file.error.isEmpty() || file.puzzles.isEmpty(), "a refused file has no puzzles");
    for (const SourcePuzzle& puzzle : file.puzzles) {
        require(!puzzle.label.isEmpty(), "every puzzle can be named");
        PuzzleLine line;
        QString why;
        if (prepareLine(puzzle, &line, &why)) {
            require(why.isEmpty(), "a line taken has no reason against it");
            checkRecord(line);
        } else {
            require(!why.isEmpty(), "a puzzle refused says why");
        }
    }
    return 0;
}
