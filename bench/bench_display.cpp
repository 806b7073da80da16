// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Frame cost of the board: a whole position, and one frame of a sliding
// piece, against plain memory copies of the same number of bytes as the
// whole-surface copies they make; at scale 1 and on a display scaled to
// 200 %, where every surface holds four times the pixels.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "display/animation.h"
#include "display/boardpainter.h"
#include "support/fakes.h"
#include "support/testdb.h"

using namespace quorvane;

namespace {

constexpr std::size_t kSurfaceBytesAtOne = 414 * 414 * sizeof(QRgb);

// Copies `copies` buffers of one surface's size, one after the other, the
// way the painter chains its surfaces; surfaces at scale 2 are four times
// as large.
void copySurfaces(benchmark::State& state, int copies, qreal scale = 1)
{
    const auto bytes = std::size_t(qreal(kSurfaceBytesAtOne) * scale * scale);
    std::vector<std::vector<char>> buffers(copies + 1, std::vector<char>(bytes, 1));
    for (auto _ : state) {
        for (int i = 0; i < copies; ++i)
            std::memcpy(buffers[i + 1].data(), buffers[i].data(), bytes);
        benchmark::DoNotOptimize(buffers.back().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * copies * static_cast<int64_t>(bytes));
}

struct Board {
    test::FakeToolkit toolkit;
    SpriteSet sprites;
    BoardPainter painter{toolkit, sprites};
    PieceAnimator animator{painter, toolkit};

    explicit Board(qreal scale = 1.0) : sprites(SpriteSet::fromResources(scale))
    {
        // Every frame's wait ends at the first reading of the clock.
        toolkit.tick = 1.0;
        toolkit.runQtEvents = false;
        painter.setDeviceScale(scale);
        painter.DrawRollUpBoard();
    }
};

// picBack onto picWork, 32 pieces, picWork onto PicBoard: the start and the
// start with one piece lifted, in turn (the position shown last is not
// composed again).
void showCBoard(benchmark::State& state, qreal scale)
{
    Board board(scale);
    Position positions[2] = {Position::fromBoardText(test::startingBoardText()),
                             Position::fromBoardText(test::startingBoardText())};
    positions[1](2, 5) = kEmptySquare;
    int n = 0;
    for (auto _ : state) {
        board.painter.ShowCBoard(positions[++n % 2]);
        benchmark::DoNotOptimize(board.painter.PicBoard.image().constBits());
    }
}

void BM_ShowCBoard(benchmark::State& state)
{
    showCBoard(state, 1.0);
}
BENCHMARK(BM_ShowCBoard);

void BM_ShowCBoard_Floor(benchmark::State& state)
{
    copySurfaces(state, 2);
}
BENCHMARK(BM_ShowCBoard_Floor);

void BM_ShowCBoardScale2(benchmark::State& state)
{
    showCBoard(state, 2.0);
}
BENCHMARK(BM_ShowCBoardScale2);

void BM_ShowCBoardScale2_Floor(benchmark::State& state)
{
    copySurfaces(state, 2, 2);
}
BENCHMARK(BM_ShowCBoardScale2_Floor);

// What every start of a collection draws (start-up, Reset, a switch): the
// empty board on all four surfaces, then the first test's position.
void BM_StartBoard(benchmark::State& state)
{
    Board board;
    const Position start = Position::fromBoardText(test::startingBoardText());
    for (auto _ : state) {
        board.painter.DrawRollUpBoard();
        board.painter.ShowCBoard(start);
        benchmark::DoNotOptimize(board.painter.PicBoard.image().constBits());
    }
}
BENCHMARK(BM_StartBoard);

// The empty board's three whole-surface copies and the position's two.
void BM_StartBoard_Floor(benchmark::State& state)
{
    copySurfaces(state, 5);
}
BENCHMARK(BM_StartBoard_Floor);

// One frame: the snapshot of the board, then the frame itself (the piece's
// rectangle of the snapshot onto picWork, the piece, that rectangle onto
// PicBoard).
void floatPieceFrame(benchmark::State& state, qreal scale)
{
    Board board(scale);
    board.painter.ShowCBoard(Position::fromBoardText(test::startingBoardText()));
    board.animator.CopyPieceToClip(u'k');
    board.animator.PathCount = 1;
    board.animator.PathX[0] = 160;
    board.animator.PathY[0] = 200;
    for (auto _ : state) {
        board.animator.FloatPiece();
        benchmark::DoNotOptimize(board.painter.PicBoard.image().constBits());
    }
}

void BM_FloatPieceFrame(benchmark::State& state)
{
    floatPieceFrame(state, 1.0);
}
BENCHMARK(BM_FloatPieceFrame);

void BM_FloatPieceFrame_Floor(benchmark::State& state)
{
    copySurfaces(state, 1);
}
BENCHMARK(BM_FloatPieceFrame_Floor);

void BM_FloatPieceFrameScale2(benchmark::State& state)
{
    floatPieceFrame(state, 2.0);
}
BENCHMARK(BM_FloatPieceFrameScale2);

void BM_FloatPieceFrameScale2_Floor(benchmark::State& state)
{
    copySurfaces(state, 1, 2);
}
BENCHMARK(BM_FloatPieceFrameScale2_Floor);

// The twelve sprite pairs as the main window makes them when it opens: read
// from their pictures at scale 1, rendered from their drawings at scale 2.
void BM_SpritesScale2(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(SpriteSet::fromResources(2.0));
}
BENCHMARK(BM_SpritesScale2);

void BM_SpritesScale2_Floor(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(SpriteSet::fromResources(1.0));
}
BENCHMARK(BM_SpritesScale2_Floor);

// The board grown with a maximised window on a 1024 x 768 screen (squares of
// 82 pixels): what each change of the window's size that grows the board
// costs, the sprites rendered at the new scale and the surfaces made again
// with the position on them.
constexpr qreal kGrownScale = 82.0 / 46.0;

void BM_GrowBoard(benchmark::State& state)
{
    Board board;
    const Position start = Position::fromBoardText(test::startingBoardText());
    board.painter.ShowCBoard(start);
    for (auto _ : state) {
        board.sprites = SpriteSet::fromResources(kGrownScale);
        board.painter.setDeviceScale(kGrownScale);
        board.sprites = SpriteSet::fromResources(1.0);
        board.painter.setDeviceScale(1.0);
        benchmark::DoNotOptimize(board.painter.PicBoard.image().constBits());
    }
}
BENCHMARK(BM_GrowBoard);

// Both scales' four surfaces made and filled.
void BM_GrowBoard_Floor(benchmark::State& state)
{
    copySurfaces(state, 4, kGrownScale);
}
BENCHMARK(BM_GrowBoard_Floor);

}  // namespace
