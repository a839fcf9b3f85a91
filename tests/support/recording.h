#pragma once

// The construction's surroundings for tests, benchmarks and fuzzers: a canvas that logs every
// call made on it and a host whose answers a test scripts, both writing into one log so that the
// order of reads, drawing and messages shows. No Qt.
//
//     testing_support::PlotRecorder plot;  // the entry window's start values, inputs 0
//     plot.activate(0.75);                 // as Form4's Activate: set-up, then one curve set
//     plot.run(true);                      // as the chords button
//     plot.log.of(testing_support::Event::Dot)

#include "curves/calcola.h"
#include "curves/calibration.h"
#include "curves/canvas.h"

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// One thing that happened, in order.
struct Event {
    enum Kind { Read, Dot, Line, Clear, Message };
    Kind kind = Dot;
    int step = -1;   // the sweep step (0 for theta = 0 ... 180 for theta = 90); -1 outside a sweep
    int which = 0;   // the LeggiText number of a Read
    float x1 = 0.0f; // a dot's point, a line's first end
    float y1 = 0.0f;
    float x2 = 0.0f; // a line's second end
    float y2 = 0.0f;
    int pen = 0; // the pen width in force
    curves::PaletteIndex colour = -1;
    std::string_view text; // a Message's, held by the recording

    bool isDrawing() const { return kind == Dot || kind == Line; }
};

// Not copied: its events point into its texts.
class Recording {
public:
    Recording() = default;
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    std::vector<Event> events;
    // The texts of the messages, which the events point into.
    std::deque<std::string> texts;
    // The step the construction is at: advanced by each step's first read.
    int step = -1;

    std::vector<Event> of(Event::Kind kind) const;
    std::size_t count(Event::Kind kind) const;
};

// Logs every drawing verb with the pen in force; the scale is held and read back in single
// precision, as the window's canvas holds it.
class LoggingCanvas : public curves::Canvas {
public:
    explicit LoggingCanvas(Recording& log) : log_(log) {}

    void setScaleWidth(float width) override { width_ = width; }
    void setScaleHeight(float height) override { height_ = height; }
    float scaleWidth() const override { return width_; }
    float scaleHeight() const override { return height_; }
    void setPenWidth(int pixels) override { pen_ = pixels; }
    void dot(float x, float y, curves::PaletteIndex colour) override;
    void line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) override;
    void clear() override;

private:
    Recording& log_;
    float width_ = 0.0f;
    float height_ = 0.0f;
    int pen_ = 0;
};

// What the four plot input boxes hold.
struct PlotInputs {
    double V1e = 0.0;
    double V2e = 0.0;
    double PX = 0.0;
    double PY = 0.0;
};

// The windows around the construction: the segment values, the colour, the four input readers
// (each may run a script that changes what the boxes hold) and the chords request. Every read
// and message is logged.
class ScriptedHost : public curves::PlotHost {
public:
    explicit ScriptedHost(Recording& log) : log_(log) {}

    curves::SegmentValue VALa() const override { return a; }
    curves::SegmentValue VALb() const override { return b; }
    curves::SegmentValue VALc() const override { return c; }
    curves::SegmentValue VALd() const override { return d; }
    curves::PaletteIndex Miocolor() const override { return colour; }
    void setMiocolor(curves::PaletteIndex value) override { colour = value; }
    double LeggiText1() override { return read(1, inputs.V1e); }
    double LeggiText2() override { return read(2, inputs.V2e); }
    double LeggiText3() override { return read(3, inputs.PX); }
    double LeggiText4() override { return read(4, inputs.PY); }
    bool chordsWanted() const override { return chords; }
    void message(const std::string& text) override;

    // The entry window's start values.
    curves::SegmentValue a = 86.0;
    curves::SegmentValue b = 55.0;
    curves::SegmentValue c = 112.0;
    curves::SegmentValue d = -27.0;
    curves::PaletteIndex colour = 0;
    bool chords = false;
    PlotInputs inputs;
    // Runs inside LeggiText<which> at sweep step `step`, before it answers.
    std::function<void(int step, int which)> script;
    // Runs at the start of each step's first read, before anything of the step.
    std::function<void()> onStep;

private:
    double read(int which, const double& input);

    Recording& log_;
};

// The plot window's construction without the window: its members, a logging canvas and a
// scripted host, run as the window runs them.
class PlotRecorder {
public:
    PlotRecorder() { m.P1 = curves::kP1; }
    PlotRecorder(const PlotRecorder&) = delete;
    PlotRecorder& operator=(const PlotRecorder&) = delete;

    // As the window's Activate: the set-up for the factor, then one curve set.
    void activate(double Incr);
    // As a drawing button: one curve set, with chords for the chords button.
    void run(bool chords = false);

    Recording log;
    LoggingCanvas canvas{log};
    ScriptedHost host{log};
    curves::PlotMembers m;
};

// The calibration figure without its window.
class CalibrationRecorder {
public:
    CalibrationRecorder() { m.P1 = curves::kP1; }
    CalibrationRecorder(const CalibrationRecorder&) = delete;
    CalibrationRecorder& operator=(const CalibrationRecorder&) = delete;

    void COORDINATE(double Incr) { curves::COORDINATE(m, Incr, canvas); }

    Recording log;
    LoggingCanvas canvas{log};
    curves::CalibrationMembers m;
};

} // namespace testing_support
