// The construction and the calibration figure fed arbitrary numbers for every input: nothing
// may crash or hit undefined behaviour, no non-finite coordinate may reach the canvas, and every
// dot and chord end of a curve set lies in the field box around the origin. The set played back
// from the inputs it was drawn with has the same steps drawn and reported, and finite points.

#include "curves/calcola.h"
#include "curves/calibration.h"
#include "curves/playback.h"
#include "fuzz/fuzz_values.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// Half a single-precision step at x: what handing a coordinate over as a float may add.
double halfFloatStep(float x) {
    const float magnitude = std::abs(x);
    const float up = std::nextafter(magnitude, std::numeric_limits<float>::max());
    const float step =
        up > magnitude ? up - magnitude : magnitude - std::nextafter(magnitude, 0.0f);
    return 0.5 * static_cast<double>(step);
}

// A canvas that checks what it is given instead of drawing it.
class CheckingCanvas : public curves::Canvas {
public:
    // With a field, every point must lie in the box |x - CX| <= CX, |y - CY| <= CY.
    void setField(float cx, float cy) {
        hasField_ = true;
        cx_ = cx;
        cy_ = cy;
    }

    void setScaleWidth(float width) override { scaleWidth_ = width; }
    void setScaleHeight(float height) override { scaleHeight_ = height; }
    float scaleWidth() const override { return scaleWidth_; }
    float scaleHeight() const override { return scaleHeight_; }
    void setPenWidth(int pixels) override {
        fuzz::require(pixels >= 1 && pixels <= 3, "pen width outside 1..3");
        penWidth_ = pixels;
    }
    void dot(float x, float y, curves::PaletteIndex colour) override {
        checkPoint(x, y);
        ++dots;
        curveDots += colour == curves::kForeground ? 1 : 0;
    }
    void line(float x1, float y1, float x2, float y2, curves::PaletteIndex) override {
        checkPoint(x1, y1);
        checkPoint(x2, y2);
        ++lines;
        if (hasField_) {
            fuzz::require(penWidth_ == 1, "chord not drawn at pen width 1");
        }
    }
    void clear() override {}

    int dots = 0;
    int curveDots = 0; // the second-level ones, in the foreground colour
    int lines = 0;

private:
    void checkPoint(float x, float y) const {
        fuzz::require(std::isfinite(x) && std::isfinite(y), "non-finite coordinate on the canvas");
        if (!hasField_) {
            return;
        }
        // The model point passed |X| <= CX in double; on the canvas it is CX + X, summed in double
        // and rounded once more to single precision.
        const double cx = static_cast<double>(cx_);
        const double cy = static_cast<double>(cy_);
        const double xSlack = halfFloatStep(x) + cx * std::numeric_limits<double>::epsilon();
        const double ySlack = halfFloatStep(y) + cy * std::numeric_limits<double>::epsilon();
        fuzz::require(std::abs(static_cast<double>(x) - cx) <= cx + xSlack,
                      "dot outside the field in x");
        fuzz::require(std::abs(static_cast<double>(y) - cy) <= cy + ySlack,
                      "dot outside the field in y");
    }

    bool hasField_ = false;
    float cx_ = 0.0f;
    float cy_ = 0.0f;
    float scaleWidth_ = 0.0f;
    float scaleHeight_ = 0.0f;
    int penWidth_ = 0;
};

// The windows around the construction, answering from the fuzzer's data.
class ScriptedHost : public curves::PlotHost {
public:
    explicit ScriptedHost(FuzzedDataProvider& data) : data_(data) {
        for (curves::SegmentValue& value : values_) {
            // Mostly a number; now and then the empty value a failed check leaves.
            if (data_.ConsumeIntegralInRange(0, 15) != 0) {
                value = fuzz::anyDouble(data_);
            }
        }
        miocolor_ = data_.ConsumeIntegral<curves::PaletteIndex>();
        chords_ = data_.ConsumeBool();
        // The plot inputs either hold still for the run, as a box's text does, or change at
        // every read.
        varying_ = data_.ConsumeIntegralInRange(0, 3) == 0;
        for (double& input : inputs_) {
            input = fuzz::anyDouble(data_);
        }
    }

    curves::SegmentValue VALa() const override { return values_[0]; }
    curves::SegmentValue VALb() const override { return values_[1]; }
    curves::SegmentValue VALc() const override { return values_[2]; }
    curves::SegmentValue VALd() const override { return values_[3]; }
    curves::PaletteIndex Miocolor() const override { return miocolor_; }
    void setMiocolor(curves::PaletteIndex value) override { miocolor_ = value; }
    double LeggiText1() override { return read(0); }
    double LeggiText2() override { return read(1); }
    double LeggiText3() override { return read(2); }
    double LeggiText4() override { return read(3); }
    bool chordsWanted() const override { return chords_; }
    void message(const std::string& text) override {
        fuzz::require(text == "fuori campo XE" || text == "fuori campo YE", "unknown message");
        ++messages;
    }

    bool complete() const { return values_[0] && values_[1] && values_[2] && values_[3]; }
    // The plot inputs read the same at every step, as they do from the boxes.
    bool steady() const { return !varying_; }

    int messages = 0;

private:
    double read(int index) { return varying_ ? fuzz::anyDouble(data_) : inputs_[index]; }

    FuzzedDataProvider& data_;
    curves::SegmentValue values_[4];
    curves::PaletteIndex miocolor_ = 0;
    bool chords_ = false;
    bool varying_ = false;
    double inputs_[4] = {};
};

void fuzzCalibration(FuzzedDataProvider& data) {
    curves::CalibrationMembers m;
    m.P1 = curves::kP1;
    const double Incr = fuzz::anyDouble(data);
    CheckingCanvas canvas;
    curves::COORDINATE(m, Incr, canvas);
    fuzz::require(canvas.dots == 0 || canvas.dots == 3600, "calibration circle not whole");
}

void fuzzCurveSet(FuzzedDataProvider& data) {
    curves::PlotMembers m;
    m.P1 = curves::kP1;
    m.CX = fuzz::anyFloat(data);
    m.CY = fuzz::anyFloat(data);
    ScriptedHost host(data);
    const curves::PaletteIndex before = host.Miocolor();
    CheckingCanvas canvas;
    canvas.setField(m.CX, m.CY);
    curves::CALCOLA(m, host, canvas);

    fuzz::require(canvas.dots <= 3 * 181, "more than three dots a step");
    fuzz::require(canvas.lines <= 36, "more than 36 chords");
    fuzz::require(host.messages <= 181, "more than one message a step");
    if (host.complete() && before >= 0 && before <= 13) {
        fuzz::require(host.Miocolor() >= 1 && host.Miocolor() <= 13, "colour not folded to 1..13");
    }

    // The set played back from what it was drawn with: its steps are the ones drawn and
    // reported, and every point a played step shows is finite.
    const std::optional<curves::CurveSetInputs> inputs = curves::drawnWith(m, host);
    fuzz::require(inputs.has_value() == host.complete(), "a drawn set without its inputs");
    if (!inputs || !host.steady()) {
        return;
    }
    int drawn = 0;
    int reported = 0;
    for (const curves::PlayedStep& step : curves::playbackSteps(*inputs)) {
        reported += step.first2Inside && !step.secondInside ? 1 : 0;
        if (!step.drawn()) {
            continue;
        }
        ++drawn;
        for (const curves::CanvasPoint& p : {step.first1, step.first2, step.second}) {
            fuzz::require(std::isfinite(p.x) && std::isfinite(p.y), "a played point not finite");
        }
    }
    fuzz::require(drawn == canvas.curveDots, "played steps differ from the curve dots drawn");
    fuzz::require(reported == host.messages, "played steps differ from the steps reported");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    fuzzCalibration(data);
    fuzzCurveSet(data);
    return 0;
}
