// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The benchmark program. Every benchmark named X has a twin X_Floor that does
// the least work the same result needs; bench/run prints their ratios.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

int main(int argc, char* argv[])
{
    // Surfaces draw text with fonts, which need a GUI application; nothing is
    // shown, so no display is needed either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
