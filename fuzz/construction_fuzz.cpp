// The construction and the calibration figure fed arbitrary numbers for every input: nothing
// may crash or hit undefined behaviour, no non-finite coordinate may reach the canvas, and every
// dot and chord end of a curve set lies in the field box around the origin. The set played back
// from the inputs it was drawn with has the same steps drawn and reported, and finite points.

#include "curves/calcola.h"
#include "curves/calibration.h"
#include "curves/playback.h"
#include "fuzz/fuzz_values.h"
#include "tests/support/recording.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Half a single-precision step at x: what handing a coordinate over as a float may add.
double halfFloatStep(float x) {
    const float magnitude = std::abs(x);
    const float up = std::nextafter(magnitude, std::numeric_limits<float>::max());
    const float step =
        up > magnitude ? up - magnitude : magnitude - std::nextafter(magnitude, 0.0f);
    return 0.5 * static_cast<double>(step);
}

using testing_support::Event;

// Every drawing call of the log: finite points, pens of 1 to 3 and, with a field, every point in
// the box |x - CX| <= CX, |y - CY| <= CY and every chord at pen 1.
void checkDrawing(const testing_support::Recording& log,
                  const std::optional<curves::Point>& field) {
    const auto checkPoint = [&field](float x, float y) {
        fuzz::require(std::isfinite(x) && std::isfinite(y), "non-finite coordinate on the canvas");
        if (!field) {
            return;
        }
        // The model point passed |X| <= CX in double; on the canvas it is CX + X, summed in double
        // and rounded once more to single precision.
        const double cx = field->x;
        const double cy = field->y;
        const double xSlack = halfFloatStep(x) + cx * std::numeric_limits<double>::epsilon();
        const double ySlack = halfFloatStep(y) + cy * std::numeric_limits<double>::epsilon();
        fuzz::require(std::abs(static_cast<double>(x) - cx) <= cx + xSlack,
                      "dot outside the field in x");
        fuzz::require(std::abs(static_cast<double>(y) - cy) <= cy + ySlack,
                      "dot outside the field in y");
    };
    for (const Event& e : log.events) {
        if (!e.isDrawing()) {
            continue;
        }
        fuzz::require(e.pen >= 1 && e.pen <= 3, "pen width outside 1..3");
        checkPoint(e.x1, e.y1);
        if (e.kind == Event::Line) {
            checkPoint(e.x2, e.y2);
            fuzz::require(!field || e.pen == 1, "chord not drawn at pen width 1");
        }
    }
}

// The windows around the construction, answering from the fuzzer's data: segment values (now and
// then the empty value a failed check leaves), colour, chords, and plot inputs that either hold
// still for the run, as a box's text does, or change at every read.
void scriptHost(testing_support::ScriptedHost& host, FuzzedDataProvider& data, bool& steady) {
    for (curves::SegmentValue* value : {&host.a, &host.b, &host.c, &host.d}) {
        value->reset();
        if (data.ConsumeIntegralInRange(0, 15) != 0) {
            *value = fuzz::anyDouble(data);
        }
    }
    host.colour = data.ConsumeIntegral<curves::PaletteIndex>();
    host.chords = data.ConsumeBool();
    steady = data.ConsumeIntegralInRange(0, 3) != 0;
    for (double* input : {&host.inputs.V1e, &host.inputs.V2e, &host.inputs.PX, &host.inputs.PY}) {
        *input = fuzz::anyDouble(data);
    }
    if (!steady) {
        host.script = [&host, &data](int, int which) {
            double* inputs[] = {&host.inputs.V1e, &host.inputs.V2e, &host.inputs.PX,
                                &host.inputs.PY};
            *inputs[which - 1] = fuzz::anyDouble(data);
        };
    }
}

void fuzzCalibration(FuzzedDataProvider& data) {
    testing_support::CalibrationRecorder figure;
    figure.COORDINATE(fuzz::anyDouble(data));
    checkDrawing(figure.log, std::nullopt);
    const std::size_t dots = figure.log.count(Event::Dot);
    fuzz::require(dots == 0 || dots == 3600, "calibration circle not whole");
}

void fuzzCurveSet(FuzzedDataProvider& data) {
    testing_support::PlotRecorder plot;
    curves::PlotMembers& m = plot.m;
    m.CX = fuzz::anyFloat(data);
    m.CY = fuzz::anyFloat(data);
    testing_support::ScriptedHost& host = plot.host;
    bool steady = true;
    scriptHost(host, data, steady);
    const bool complete = host.a && host.b && host.c && host.d;
    const curves::PaletteIndex before = host.colour;
    // CALCOLA itself, so that the chords request stays as the data gave it.
    curves::CALCOLA(m, host, plot.canvas);

    checkDrawing(plot.log, curves::Point{static_cast<double>(m.CX), static_cast<double>(m.CY)});
    const std::vector<Event> messages = plot.log.of(Event::Message);
    for (const Event& message : messages) {
        fuzz::require(message.text == "fuori campo XE" || message.text == "fuori campo YE",
                      "unknown message");
    }
    fuzz::require(plot.log.count(Event::Dot) <= 3 * 181, "more than three dots a step");
    fuzz::require(plot.log.count(Event::Line) <= 36, "more than 36 chords");
    fuzz::require(messages.size() <= 181, "more than one message a step");
    if (complete && before >= 0 && before <= 13) {
        fuzz::require(host.colour >= 1 && host.colour <= 13, "colour not folded to 1..13");
    }

    // The set played back from what it was drawn with: its steps are the ones drawn and
    // reported, and every point a played step shows is finite.
    if (!complete || !steady) {
        return;
    }
    curves::CurveSet set;
    set.VALa = *host.a;
    set.VALb = *host.b;
    set.VALc = *host.c;
    set.VALd = *host.d;
    set.V1e = host.inputs.V1e;
    set.V2e = host.inputs.V2e;
    set.PX = host.inputs.PX;
    set.PY = host.inputs.PY;
    set.P1 = m.P1;
    set.CX = m.CX;
    set.CY = m.CY;
    set.chords = host.chords;
    set.colour = static_cast<curves::PaletteIndex>(before + 1);
    std::size_t drawn = 0;
    std::size_t reported = 0;
    for (const curves::PlayedStep& step : curves::playbackSteps(set)) {
        reported += step.first2Inside && !step.secondInside ? 1 : 0;
        if (!step.drawn()) {
            continue;
        }
        ++drawn;
        for (const curves::CanvasPoint& p : {step.first1, step.first2, step.second}) {
            fuzz::require(std::isfinite(p.x) && std::isfinite(p.y), "a played point not finite");
        }
    }
    // The curve's dots are told apart from the set's by the foreground colour, unless the set
    // itself is drawn in it (a colour counter of -1 raised to 0).
    if (static_cast<curves::PaletteIndex>(before + 1) != curves::kForeground) {
        std::size_t curveDots = 0;
        for (const Event& e : plot.log.events) {
            curveDots += e.kind == Event::Dot && e.colour == curves::kForeground ? 1 : 0;
        }
        fuzz::require(drawn == curveDots, "played steps differ from the curve dots drawn");
    }
    fuzz::require(reported == messages.size(), "played steps differ from the steps reported");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    fuzzCalibration(data);
    fuzzCurveSet(data);
    return 0;
}
