/*
 * Canvas calls, input reads and messages all append to one shared log, so its order is the order
 * in which the construction made them. Each event is stamped with the log's current step, which
 * only a first-input read advances and which a run resets at both ends.
 */
#include "tests/support/recording.h"

namespace testing_support {

// The copies' texts still point into this recording, so they must not outlive it.
std::vector<Event> Recording::of(Event::Kind kind) const {
    std::vector<Event> found;
    for (const Event& e : events) {
        if (e.kind == kind) {
            found.push_back(e);
        }
    }
    return found;
}

std::size_t Recording::count(Event::Kind kind) const {
    std::size_t n = 0;
    for (const Event& e : events) {
        n += e.kind == kind ? 1 : 0;
    }
    return n;
}

void LoggingCanvas::dot(float x, float y, curves::PaletteIndex colour) {
    Event e;
    e.kind = Event::Dot;
    e.step = log_.step;
    e.x1 = x;
    e.y1 = y;
    e.pen = pen_;
    e.colour = colour;
    log_.events.push_back(e);
}

void LoggingCanvas::line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) {
    Event e;
    e.kind = Event::Line;
    e.step = log_.step;
    e.x1 = x1;
    e.y1 = y1;
    e.x2 = x2;
    e.y2 = y2;
    e.pen = pen_;
    e.colour = colour;
    log_.events.push_back(e);
}

void LoggingCanvas::clear() {
    Event e;
    e.kind = Event::Clear;
    e.step = log_.step;
    log_.events.push_back(e);
}

void ScriptedHost::message(const std::string& text) {
    Event e;
    e.kind = Event::Message;
    e.step = log_.step;
    // A deque leaves its strings in place as it grows, so the views in earlier events stay valid.
    e.text = log_.texts.emplace_back(text);
    log_.events.push_back(e);
}

double ScriptedHost::read(int which, const double& input) {
    if (which == 1) {
        if (onStep) {
            onStep();
        }
        // Counts from -1, so a run's first read gives step 0; onStep still sees the previous
        // number.
        ++log_.step;
    }
    Event e;
    e.kind = Event::Read;
    e.step = log_.step;
    e.which = which;
    log_.events.push_back(e);
    if (script) {
        script(log_.step, which);
    }
    // A reference, so a value the script has just put in this box is the one returned.
    return input;
}

void PlotRecorder::activate(double Incr) {
    log.step = -1;
    curves::setUpPlot(m, Incr, canvas);
    run(false);
}

void PlotRecorder::run(bool chords) {
    log.step = -1;
    host.chords = chords;
    curves::CALCOLA(m, host, canvas);
    host.chords = false;
    log.step = -1;
}

} // namespace testing_support
