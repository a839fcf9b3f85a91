#pragma once

#include "curves/curve_set.h"
#include "engine/canvas_shapes.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class CanvasWidget;
} // namespace engine

namespace figure {

// Receives a figure's shapes in device pixels, in drawing order, each with the client area it
// was clipped to when drawn (the canvas only grows, so an older shape may be clipped tighter
// than the figure's whole area).
class ShapeSink {
public:
    virtual ~ShapeSink() = default;
    virtual void dot(const engine::DotShape& dot, const QRect& client) = 0;
    virtual void line(const engine::LineShape& line, const QRect& client) = 0;
};

// One drawing step of a figure: a dot or a line drawn outside a curve set, or a whole curve set,
// each with the pixel mapping in force when it was drawn.
struct FigureRecord {
    enum class Kind : std::uint8_t { Dot, Line, CurveSet };
    Kind kind = Kind::Dot;
    engine::PixelMapping mapping;
    // A dot or a line: the canvas verb's arguments and the pen.
    int pen = 1;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    curves::PaletteIndex colour = curves::kForeground;
    // A curve set: what it was drawn with.
    curves::CurveSet set;
    // Only the first callLimit canvas calls of the run belong to this record (-1: all); the rest
    // were recorded one by one, since the window's size or the inputs changed during the run.
    int callLimit = -1;

    // Bit for bit, so that equal records draw exactly the same pixels.
    bool operator==(const FigureRecord& other) const;
    std::uint64_t hash() const;
};

// One record's shapes, as the figure's replay gives them.
void replay(const FigureRecord& record, ShapeSink& sink);

// The device pixels that shapes may set, within their client areas: a dot's box, and a line's
// square-capped stroke (half the pen beyond each end, reaching furthest out on a diagonal) with a
// pixel of rounding. What an undo restores and what an export frames.
class BoundsSink : public ShapeSink {
public:
    void dot(const engine::DotShape& dot, const QRect& client) override;
    void line(const engine::LineShape& line, const QRect& client) override;
    QRect bounds() const { return bounds_; }

private:
    QRect bounds_;
};
QRect recordBounds(const std::vector<FigureRecord>& records);

// Told of every record the recording canvas notes, as it notes it (a record drawn again too),
// and of every clearing.
class FigureListener {
public:
    virtual ~FigureListener() = default;
    virtual void added(const FigureRecord& record) = 0;
    virtual void cleared() = 0;
};

// What the plot canvas has drawn since it was last cleared, as records that replay into any
// ShapeSink exactly as the canvas drew them. A record drawn again replaces its earlier copy: the
// canvas is opaque and unsmoothed, so the later copy sets every pixel the earlier one set, to the
// same colour. So the figure grows with the distinct things drawn, not with the drawing time.
class Figure {
public:
    // The records in drawing order: a copy that stays valid whatever the canvas does next.
    std::vector<FigureRecord> snapshot() const { return {records_.begin(), records_.end()}; }
    void clear();
    void add(const FigureRecord& record);
    // Takes back the last adds when they added these records, in this order: the figure is then
    // as it was before them, a record that had replaced an earlier copy back in that copy's place.
    // False when they are not (or too long ago): the figure is then to be made afresh.
    bool removeLast(const std::vector<FigureRecord>& records);
    bool isEmpty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }
    // Curve sets among the records: a measure of how long a replay takes.
    std::size_t curveSets() const { return curveSets_; }
    void replay(ShapeSink& sink) const;
    // The palette colours the figure's dots and lines take, each once.
    std::vector<curves::PaletteIndex> colours() const;
    // The records in drawing order.
    const std::list<FigureRecord>& records() const { return records_; }
    // The most recent curve set among them; null when none.
    const FigureRecord* lastCurveSet() const;

private:
    std::list<FigureRecord> records_;
    std::unordered_multimap<std::uint64_t, std::list<FigureRecord>::iterator> index_;
    std::size_t curveSets_ = 0;
    // The latest adds, oldest first: the record each left at the end and, when it moved there
    // (drawn again), the record it stood before, so that removeLast can put it back.
    // (An end() would not survive the figure being moved: a record that was already last
    // stands before none.)
    struct Added {
        std::list<FigureRecord>::iterator record;
        bool moved = false;
        std::optional<std::list<FigureRecord>::iterator> before;
    };
    static constexpr std::size_t kAddsKept = 1024;
    std::deque<Added> adds_;
};

// The plot canvas as the window draws on it: every verb goes to the canvas and is noted in the
// figure. A curve set run through it is noted by its inputs alone.
class RecordingCanvas : public curves::Canvas {
public:
    explicit RecordingCanvas(engine::CanvasWidget& canvas) : canvas_(canvas) {}

    void setScaleWidth(float width) override;
    void setScaleHeight(float height) override;
    float scaleWidth() const override;
    float scaleHeight() const override;
    void setPenWidth(int pixels) override;
    void dot(float x, float y, curves::PaletteIndex colour) override;
    void line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) override;
    void clear() override;

    // Runs the construction on this canvas and notes the curve set; gives what the set was drawn
    // with, none when nothing was drawn (a segment value was empty).
    std::optional<curves::CurveSet> CALCOLA(curves::PlotMembers& m, curves::PlotHost& host);

    const Figure& figure() const { return figure_; }
    // The figure as an undo leaves it, the canvas redrawn to match by the caller.
    void restoreFigure(Figure figure) { figure_ = std::move(figure); }
    // The figure without the last records noted, when they are these (see Figure::removeLast).
    bool unnote(const std::vector<FigureRecord>& records) { return figure_.removeLast(records); }
    // The records noted again, as drawing them again would.
    void renote(const std::vector<FigureRecord>& records) {
        for (const FigureRecord& record : records) {
            figure_.add(record);
        }
    }
    void setListener(FigureListener* listener) { listener_ = listener; }
    engine::CanvasWidget& canvas() { return canvas_; }
    // The canvas's retained pixels and their mapping now.
    const QImage& canvasImage() const;
    engine::PixelMapping mapping() const;

private:
    class CapturingHost;
    // Ends noting the running curve set by its inputs: the rest is noted call by call.
    void breakCurveSet(FigureRecord& record);
    void noteRaw(FigureRecord::Kind kind, float x1, float y1, float x2, float y2,
                 curves::PaletteIndex colour);
    void note(const FigureRecord& record);

    engine::CanvasWidget& canvas_;
    Figure figure_;
    FigureListener* listener_ = nullptr;
    // While a curve set runs: canvas calls made so far, and whether they are noted one by one.
    bool inCurveSet_ = false;
    bool raw_ = false;
    int calls_ = 0;
};

} // namespace figure
