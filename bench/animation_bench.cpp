// The construction shown over the plot: what a frame and a jump of the slider repaint and what
// that costs beside a repaint of the whole window, the whole window over the dimmed field, and
// the time of every frame of a whole play.
#include "bench/benchmarks.h"
#include "bench/fixtures.h"
#include "bench/summary.h"

#include "engine/canvas_widget.h"
#include "player/construction_player.h"
#include "player/control_bar.h"
#include "windows/form4.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSlider>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace bench {

namespace {

// What a frame may take to keep up with a 60 Hz screen.
constexpr double kFrameBudgetUs = 16000.0;
// The frames are stepped here, not by the player's timer.
constexpr int kNever = 3600 * 1000;

std::string sizeName(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The player of the plot window, showing its most recent set from the first step.
player::ConstructionPlayer& startPlay(windows::Form4& form) {
    player::ConstructionPlayer& player = form.player();
    player.setStepInterval(kNever);
    form.MostraCostruzione->trigger();
    settle(form);
    return player;
}

// One frame: the next step shown and the repaint it asks for, until it has been painted.
void animationFrame(benchmark::State& state, QSize size) {
    windows::Form4& form = plotWindow(size);
    player::ConstructionPlayer& player = startPlay(form);
    PaintWatch watch(form);
    long long painted = 0;
    long long frames = 0;
    // As the whole repaint it is held against is measured.
    const OnOneProcessor confined;
    for (auto _ : state) {
        if (player.step() >= player::ConstructionPlayer::kLastStep) {
            state.PauseTiming();
            player.showStep(0);
            settle(form);
            state.ResumeTiming();
        }
        watch.reset();
        player.advance();
        watch.waitForPaint();
        state.PauseTiming();
        painted += area(watch.painted());
        ++frames;
        state.ResumeTiming();
    }
    player.stop();
    settle(form);
    state.counters["painted_px"] =
        frames > 0 ? static_cast<double>(painted) / static_cast<double>(frames) : 0.0;
    state.counters["window_px"] = static_cast<double>(form.width()) * form.height();
}

// The slider moved from the first step to the last: the whole set drawn into the layer and
// what that changed repainted.
void jumpToTheEnd(benchmark::State& state, QSize size) {
    windows::Form4& form = plotWindow(size);
    player::ConstructionPlayer& player = startPlay(form);
    PaintWatch watch(form);
    for (auto _ : state) {
        state.PauseTiming();
        player.showStep(0);
        settle(form);
        watch.reset();
        state.ResumeTiming();
        player.bar().slider()->setValue(player::ConstructionPlayer::kLastStep);
        watch.waitForPaint();
    }
    state.counters["painted_px"] = static_cast<double>(area(watch.painted()));
    player.stop();
    settle(form);
}

// The whole window repainted while the construction is shown: the plot under its veil, the set
// played so far and the parts over it, at each step in turn. The floor of a frame: the same pixels
// as the frames up to that step leave on the screen (checked at one step), all of them painted.
// On one processor, warmed.
void dimmedField(benchmark::State& state, QSize size) {
    constexpr int kStep = 120;
    windows::Form4& form = plotWindow(size);
    player::ConstructionPlayer& player = startPlay(form);
    while (player.step() < kStep) {
        player.advance();
        settle(form);
    }
    const QImage framed = backingImage(form);
    // The overlay covers the canvas and paints every pixel of it, so the canvas is not repainted
    // under it.
    QWidget& field = player.overlay();
    PaintWatch watch(form);
    field.update();
    watch.waitForPaint();
    if (!watch.painted().contains(field.geometry())) {
        state.SkipWithError("the whole field was not repainted");
    } else if (backingImage(form) != framed) {
        state.SkipWithError("the frames and a whole repaint leave different pixels");
    }
    const OnOneProcessor confined;
    for (auto _ : state) {
        // Through the steps as the frames go, each frame's own repaint left out of the time.
        state.PauseTiming();
        if (player.step() >= player::ConstructionPlayer::kLastStep) {
            player.showStep(0);
        } else {
            player.advance();
        }
        settle(form);
        state.ResumeTiming();
        field.update();
        watch.reset();
        watch.waitForPaint();
    }
    state.counters["painted_px"] = static_cast<double>(area(watch.painted()));
    player.stop();
    settle(form);
}

// Every frame of a whole play, each from the step to its repaint, the first (the construction
// shown) and the closing one (the window repainted whole) included; the slowest one counts.
void wholePlay(benchmark::State& state, QSize size) {
    windows::Form4& form = plotWindow(size);
    player::ConstructionPlayer& player = form.player();
    player.setStepInterval(kNever);
    settle(form);
    double worstUs = 0.0;
    double worstStepUs = 0.0; // of the frames that neither show nor close the construction
    PaintWatch watch(form);
    const auto frame = [&](auto&& show) {
        QElapsedTimer clock;
        clock.start();
        watch.reset();
        show();
        watch.waitForPaint();
        return static_cast<double>(clock.nsecsElapsed()) / 1e3;
    };
    for (auto _ : state) {
        worstUs = std::max(worstUs, frame([&form] { form.MostraCostruzione->trigger(); }));
        while (player.step() < player::ConstructionPlayer::kLastStep) {
            const double us = frame([&player] { player.advance(); });
            worstUs = std::max(worstUs, us);
            worstStepUs = std::max(worstStepUs, us);
        }
        worstUs = std::max(worstUs, frame([&player] { player.stop(); }));
    }
    state.counters["worst_frame_us"] = worstUs;
    state.counters["worst_step_frame_us"] = worstStepUs;
    state.counters["budget_us"] = kFrameBudgetUs;
}

} // namespace

void registerAnimationBenchmarks() {
    for (const QSize size : kSizes) {
        const std::string frame = "animation/frame/" + sizeName(size);
        const std::string jump = "animation/jump_to_the_end/" + sizeName(size);
        const std::string dimmed = "animation/dimmed_field/" + sizeName(size);
        const std::string play = "animation/whole_play/" + sizeName(size);
        const std::string whole = "repaint/whole_window/" + sizeName(size);
        benchmark::RegisterBenchmark(frame.c_str(), animationFrame, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(jump.c_str(), jumpToTheEnd, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(dimmed.c_str(), dimmedField, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(play.c_str(), wholePlay, size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        // Against a whole repaint of the window, on one processor like the frame: see
        // OnOneProcessor for why a whole repaint is not timed across the pinned processors.
        summaryRows().push_back({"animation frame " + sizeName(size) +
                                     " / whole repaint of the window without the construction "
                                     "(one processor)",
                                 {frame, ""},
                                 {whole + "/one_processor", ""},
                                 "us",
                                 0.2});
        summaryRows().push_back({"animation frame " + sizeName(size) +
                                     " / whole repaint of the window as it shows (same pixels, "
                                     "one processor)",
                                 {frame, ""},
                                 {dimmed, ""},
                                 "us",
                                 0.0});
        summaryRows().push_back(
            {"area repainted by an animation frame " + sizeName(size) + " / whole window",
             {frame, "painted_px"},
             {frame, "window_px"},
             "px",
             0.0});
        summaryRows().push_back(
            {"slider jump to the last step " + sizeName(size) + " / repaint of the whole window",
             {jump, ""},
             {whole, ""},
             "us",
             1.0});
        summaryRows().push_back({"repaint of the whole window over the dimmed field " +
                                     sizeName(size) + " / without the construction",
                                 {dimmed, ""},
                                 {whole + "/one_processor", ""},
                                 "us",
                                 0.0});
        summaryRows().push_back({"slowest frame of a whole play " + sizeName(size) + " / 16 ms",
                                 {play, "worst_frame_us"},
                                 {play, "budget_us"},
                                 "us",
                                 1.0});
        summaryRows().push_back({"slowest frame of a whole play but the first and the closing " +
                                     sizeName(size) + " / 16 ms",
                                 {play, "worst_step_frame_us"},
                                 {play, "budget_us"},
                                 "us",
                                 1.0});
    }
}

} // namespace bench
