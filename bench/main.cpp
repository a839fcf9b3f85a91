// The benchmark suite: the program's own windows on the offscreen platform, each figure beside
// its floor, and a summary table of the ratios at the end.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "engine/messages.h"
#include "engine/toolkit.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char* argv[]) {
    // The curve sets in a row; fewer make a quick check that the suite still runs.
    int curveSets = 10000;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* prefix = "--curve_sets=";
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
            curveSets = std::max(1000, std::stoi(argv[i] + std::strlen(prefix)));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;

    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" MORVENTA_BENCH_SCREEN);
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("MORVENTA"));
    engine::prepareToolkit();
    // A message box would stop the run; none is expected with the start values.
    engine::setMessageSink(
        [](const QString& text) { std::cerr << "message: " << text.toStdString() << '\n'; });
    // The program parses by the user's locale; the report is printed in the C one.
    std::setlocale(LC_NUMERIC, "C");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::registerDrawingBenchmarks();
    bench::registerRepaintBenchmarks();
    bench::registerAnimationBenchmarks();
    bench::registerFigureBenchmarks();
    bench::registerDocumentBenchmarks();
    bench::registerUndoBenchmarks();
    bench::registerRecoveryBenchmarks();
    bench::registerEnduranceBenchmark(curveSets);
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(std::cout);
    bench::releaseWindows();
    benchmark::Shutdown();
    return 0;
}
