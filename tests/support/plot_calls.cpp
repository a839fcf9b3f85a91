// Prints the calls the plot window's construction makes, one a line, for the end-to-end tests:
//
//     morventa_plot_calls activate|run|chords INCR COLOUR VALa VALb VALc VALd V1e V2e PX PY
//
// "activate" is the window's Activate (set-up and one curve set), "run" the drawing button,
// "chords" the chords button; COLOUR is Miocolor before. A segment value "-" is empty. Output:
//
//     scale W H                   the canvas scale after the set-up
//     line X1 Y1 X2 Y2 PEN COLOUR
//     dot X Y PEN COLOUR
//     message TEXT
//     colour N                    Miocolor after
//
// Coordinates are written as hexadecimal floating point, exact in single precision.

#include "tests/support/recording.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

std::optional<double> number(const char* text) {
    double value = 0.0;
    const char* end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, value);
    if (error != std::errc() || last != end) {
        return std::nullopt;
    }
    return value;
}

// %a is exact and never depends on the locale's decimal separator.
void print(float value) {
    std::printf(" %a", static_cast<double>(value));
}

int usage() {
    std::fputs("usage: morventa_plot_calls activate|run|chords INCR COLOUR VALa VALb VALc VALd "
               "V1e V2e PX PY\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 12) {
        return usage();
    }
    const std::string mode = argv[1];
    if (mode != "activate" && mode != "run" && mode != "chords") {
        return usage();
    }
    double values[10] = {};
    curves::SegmentValue segments[4];
    for (int i = 0; i < 10; ++i) {
        const char* text = argv[i + 2];
        const bool emptySegment = i >= 2 && i < 6 && std::strcmp(text, "-") == 0;
        const std::optional<double> value = number(text);
        if (!value && !emptySegment) {
            return usage();
        }
        values[i] = value.value_or(0.0);
        if (i >= 2 && i < 6 && !emptySegment) {
            segments[i - 2] = *value;
        }
    }

    testing_support::PlotRecorder plot;
    plot.host.colour = static_cast<curves::PaletteIndex>(values[1]);
    plot.host.a = segments[0];
    plot.host.b = segments[1];
    plot.host.c = segments[2];
    plot.host.d = segments[3];
    plot.host.inputs = {values[6], values[7], values[8], values[9]};
    if (mode == "activate") {
        plot.activate(values[0]);
    } else {
        // The set-up of the activation before, not drawn again.
        testing_support::Recording unseen;
        testing_support::LoggingCanvas setUp(unseen);
        curves::setUpPlot(plot.m, values[0], setUp);
        plot.canvas.setScaleWidth(setUp.scaleWidth());
        plot.canvas.setScaleHeight(setUp.scaleHeight());
        plot.run(mode == "chords");
    }

    std::printf("scale");
    print(plot.canvas.scaleWidth());
    print(plot.canvas.scaleHeight());
    std::printf("\n");
    for (const testing_support::Event& e : plot.log.events) {
        if (e.kind == testing_support::Event::Line) {
            std::printf("line");
            print(e.x1);
            print(e.y1);
            print(e.x2);
            print(e.y2);
            std::printf(" %d %d\n", e.pen, e.colour);
        } else if (e.kind == testing_support::Event::Dot) {
            std::printf("dot");
            print(e.x1);
            print(e.y1);
            std::printf(" %d %d\n", e.pen, e.colour);
        } else if (e.kind == testing_support::Event::Message) {
            std::printf("message %.*s\n", static_cast<int>(e.text.size()), e.text.data());
        }
    }
    std::printf("colour %d\n", plot.host.colour);
    return 0;
}
