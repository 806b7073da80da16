// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A typed square against a mouse click on the same square, through the real
// main window: from the key events (or the mouse press) to the square judged,
// the user's move and black's reply played. The click is the floor. Every
// wait of the animation ends at the first reading of the clock, so the
// figures are the work, not the pauses.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtTest>

#include "app/boardview.h"
#include "app/mainwindow.h"
#include "support/fakes.h"
#include "support/testdb.h"
#include "training/trainer.h"

using namespace quorvane;

namespace {

struct Window {
    test::ScratchDir dir;
    test::FakeToolkit toolkit;
    std::unique_ptr<MainWindow> window;

    Window()
    {
        test::writeDatabase(
            dir.file(QStringLiteral("Quorbase.mdb")),
            test::fullBooks(1, QStringLiteral("x"), QStringLiteral("2545 7555 1458")));
        toolkit.tick = 1.0;
        window = std::make_unique<MainWindow>(toolkit);
        window->show();
        window->activateWindow();
        // Keys go to the active window only.
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the main window did not become active");
    }

    // The test on the board again, before its first move.
    void reload()
    {
        window->trainer().LoadChess();
        QCoreApplication::processEvents();
    }
};

// e4, the line's first move: its centre is (5, 5) in screen squares.
void BM_TypedSquare(benchmark::State& state)
{
    Window w;
    QWidget* target = w.window->PicBoard;
    for (auto _ : state) {
        state.PauseTiming();
        w.reload();
        state.ResumeTiming();
        QTest::keyClick(target, 'e');
        QTest::keyClick(target, '4');
    }
    if (w.window->trainer().currentLine().MoveIndex != 2)
        state.SkipWithError("the typed square was not judged");
}
BENCHMARK(BM_TypedSquare)->Unit(benchmark::kMicrosecond);

void BM_TypedSquare_Floor(benchmark::State& state)
{
    Window w;
    const QPoint centre(46 * 5 - 3, 46 * 5 - 3);
    for (auto _ : state) {
        state.PauseTiming();
        w.reload();
        state.ResumeTiming();
        QTest::mouseClick(w.window->PicBoard, Qt::LeftButton, {}, centre);
    }
    if (w.window->trainer().currentLine().MoveIndex != 2)
        state.SkipWithError("the click was not judged");
}
BENCHMARK(BM_TypedSquare_Floor)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
