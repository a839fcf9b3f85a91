#pragma once

namespace bench {

// Each adds its benchmarks and their summary rows.
void registerDrawingBenchmarks();
void registerRepaintBenchmarks();
void registerEnduranceBenchmark(int curveSets);
void registerAnimationBenchmarks();
void registerFigureBenchmarks();
void registerDocumentBenchmarks();
void registerUndoBenchmarks();
void registerRecoveryBenchmarks();

} // namespace bench
