/*
 * Keeps a replayable history of what was drawn on the plot canvas and turns it back into shapes.
 * RecordingCanvas passes drawing on to the widget and notes it in a Figure: single dots and lines
 * as they come, a curve set as its inputs plus, if the run was disturbed, a limit on its canvas
 * calls. Replaying a set runs the construction again on a ReplayCanvas, so the calls must come in
 * the same number and order as when recorded. Figure keeps a list, a hash index and a log of adds
 * that refer to the same list nodes and have to change together.
 */
#include "document/figure_records.h"

#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "engine/palette.h"

#include <bit>
#include <cmath>

namespace figure {

using engine::DotShape;
using engine::LineShape;
using engine::PixelMapping;

namespace {

// Comparing patterns instead of values keeps 0.0 and -0.0 apart and lets a NaN equal itself.
std::uint64_t bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}
std::uint64_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}
// Negative values wrap to distinct words: a callLimit of -1 becomes 64 one bits, which no limit of
// 0 or more can equal.
std::uint64_t bits(long long value) {
    return static_cast<std::uint64_t>(value);
}

// All that tells two records apart except the curve set, which operator== and hash add themselves.
// A new field of FigureRecord that affects drawing belongs here too, or Figure::add would take two
// different records for one and drop a drawing step.
std::array<std::uint64_t, 13> key(const FigureRecord& r) {
    return {bits(static_cast<long long>(r.kind)),
            bits(r.mapping.scaleWidth),
            bits(r.mapping.scaleHeight),
            bits(static_cast<long long>(r.mapping.width)),
            bits(static_cast<long long>(r.mapping.height)),
            bits(r.mapping.dpr),
            bits(static_cast<long long>(r.pen)),
            bits(r.x1),
            bits(r.y1),
            bits(r.x2),
            bits(r.y2),
            bits(static_cast<long long>(r.colour)),
            bits(static_cast<long long>(r.callLimit))};
}

// The construction's canvas during a replay: the recorded mapping, shapes to the sink.
class ReplayCanvas : public curves::Canvas {
public:
    // Serves one record only, since the count of calls starts at zero here and is not reset.
    ReplayCanvas(const FigureRecord& record, ShapeSink& sink)
        : mapping_(record.mapping), client_(record.mapping.client()), limit_(record.callLimit),
          sink_(sink) {}

    // Scale changes are ignored, so the whole replay stays on the recorded mapping.
    void setScaleWidth(float /*width*/) override {}
    void setScaleHeight(float /*height*/) override {}
    float scaleWidth() const override { return mapping_.scaleWidth; }
    float scaleHeight() const override { return mapping_.scaleHeight; }
    void setPenWidth(int pixels) override { pen_ = engine::clampPen(pixels); }
    void dot(float x, float y, curves::PaletteIndex colour) override {
        // The call is counted before its shape is worked out, so one that yields no shape still
        // uses up the limit, just as RecordingCanvas counted it.
        if (counts()) {
            if (const std::optional<DotShape> shape =
                    engine::dotShape(mapping_, pen_, x, y, colour)) {
                sink_.dot(*shape, client_);
            }
        }
    }
    void line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) override {
        if (counts()) {
            if (const std::optional<LineShape> shape =
                    engine::lineShape(mapping_, pen_, x1, y1, x2, y2, colour)) {
                sink_.line(*shape, client_);
            }
        }
    }
    void clear() override {}

private:
    // With a limit of 3 the counter reads 0, 1 and 2 for the calls let through, and the fourth
    // fails at 3 < 3. A limit of 0 lets none through; a negative one passes all without counting.
    bool counts() { return limit_ < 0 || calls_++ < limit_; }

    PixelMapping mapping_;
    QRect client_;
    int limit_;
    int calls_ = 0;
    // Set by the construction during the run; the pen field of a curve set's record is not used.
    int pen_ = 1;
    ShapeSink& sink_;
};

} // namespace

bool FigureRecord::operator==(const FigureRecord& other) const {
    return key(*this) == key(other) && set == other.set;
}

// Starting from the set's hash brings the curve inputs in. Multiplying after each word makes the
// order of the words count, and overflow simply wraps, the type being unsigned.
std::uint64_t FigureRecord::hash() const {
    // FNV-1a over the key's words.
    std::uint64_t h = set.hash();
    for (const std::uint64_t word : key(*this)) {
        h = (h ^ word) * 1099511628211ull;
    }
    return h;
}

// The index and the log hold iterators into the list, so none of them may outlive its records.
void Figure::clear() {
    records_.clear();
    index_.clear();
    curveSets_ = 0;
    adds_.clear();
}

void Figure::add(const FigureRecord& record) {
    // Only the log forgets its oldest entry; the record stays in the figure. An undo can therefore
    // reach back at most kAddsKept adds.
    if (adds_.size() == kAddsKept) {
        adds_.pop_front();
    }
    const std::uint64_t h = record.hash();
    const auto [first, last] = index_.equal_range(h);
    for (auto entry = first; entry != last; ++entry) {
        // Different records may share a hash, so a match in the index is only a candidate until
        // compared in full.
        if (*entry->second == record) {
            // Drawn again: the new copy covers the old one wholly, so the old one goes.
            const auto next = std::next(entry->second);
            // The neighbour has to be taken before the splice, after which the record is last.
            // Adding B again to A, B, C logs C as the record it stood before and leaves A, C, B.
            adds_.push_back(
                {entry->second, true, next == records_.end() ? std::nullopt : std::optional(next)});
            // Splicing moves the node without copying it, so the iterators in the index and in
            // earlier log entries stay valid, and the count of curve sets does not change.
            records_.splice(records_.end(), records_, entry->second);
            return;
        }
    }
    records_.push_back(record);
    index_.emplace(h, std::prev(records_.end()));
    if (record.kind == FigureRecord::Kind::CurveSet) {
        ++curveSets_;
    }
    adds_.push_back({std::prev(records_.end()), false, std::nullopt});
}

// Works in two passes: the first only compares, so a mismatch there leaves the figure untouched;
// the second takes the adds back.
bool Figure::removeLast(const std::vector<FigureRecord>& records) {
    if (records.size() > adds_.size()) {
        return false;
    }
    for (std::size_t n = 0; n < records.size(); ++n) {
        // Lines up the given records with the end of the log: with 5 adds and 2 records, adds 3
        // and 4 are compared with records 0 and 1.
        if (!(*adds_[adds_.size() - records.size() + n].record == records[n])) {
            return false;
        }
    }
    // Newest first, each add's record now the last one.
    for (std::size_t n = 0; n < records.size(); ++n) {
        const Added added = adds_.back();
        // The steps below act on the last record of the list, so they are right only while this
        // add's record is the one standing there.
        if (records_.empty() || added.record != std::prev(records_.end())) {
            return false;
        }
        adds_.pop_back();
        if (added.moved) {
            // From A, C, B with C logged as the neighbour, B goes back to give A, B, C. Without a
            // neighbour it was already last and stays where it is.
            if (added.before) {
                records_.splice(*added.before, records_, added.record);
            }
            continue;
        }
        // The index entry is found by its iterator, as others may share the hash. It has to go
        // before the record does, because the hash and the kind are read from the record.
        const auto [first, end] = index_.equal_range(added.record->hash());
        for (auto entry = first; entry != end; ++entry) {
            if (entry->second == added.record) {
                index_.erase(entry);
                break;
            }
        }
        if (added.record->kind == FigureRecord::Kind::CurveSet) {
            --curveSets_;
        }
        records_.pop_back();
    }
    return true;
}

// The count spares a walk through a figure of dots and lines alone. The pointer leads into the
// list and holds until that record is removed or the figure cleared; later adds do not disturb it.
const FigureRecord* Figure::lastCurveSet() const {
    if (curveSets_ == 0) {
        return nullptr;
    }
    for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
        if (record->kind == FigureRecord::Kind::CurveSet) {
            return &*record;
        }
    }
    return nullptr;
}

// Colours are marked by palette entry, so the result comes in ascending entry order, not in
// drawing order: entries 2, 0, 2 give 0, 2.
std::vector<curves::PaletteIndex> Figure::colours() const {
    std::array<bool, engine::kPaletteSize> seen{};
    const auto note = [&seen](curves::PaletteIndex colour) {
        seen[static_cast<std::size_t>(engine::paletteEntry(colour))] = true;
    };
    for (const FigureRecord& record : records_) {
        if (record.kind == FigureRecord::Kind::CurveSet) {
            for (const curves::PaletteIndex colour : record.set.colours()) {
                note(colour);
            }
        } else {
            note(record.colour);
        }
    }
    std::vector<curves::PaletteIndex> colours;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i]) {
            colours.push_back(static_cast<curves::PaletteIndex>(i));
        }
    }
    return colours;
}

void Figure::replay(ShapeSink& sink) const {
    for (const FigureRecord& record : records_) {
        // The qualification is needed: inside the class, the member replay hides the free
        // function.
        figure::replay(record, sink);
    }
}

void BoundsSink::dot(const DotShape& dot, const QRect& client) {
    // A box wholly outside the client area intersects to a null rectangle, which leaves the union
    // as it was.
    bounds_ |= dot.box & client;
}

void BoundsSink::line(const LineShape& line, const QRect& client) {
    const double dx = line.bx - line.ax;
    const double dy = line.by - line.ay;
    const double length = std::hypot(dx, dy);
    // The cap's corners stand half a pen along the line and half a pen across it; a line of no
    // length is a square of the pen's side.
    const double across = length > 0.0 ? (std::abs(dx) + std::abs(dy)) / length : 1.0;
    // For a pen of 4, a horizontal line has across = 1 and reaches 3 pixels; a 45 degree one has
    // across of about 1.41 and reaches about 3.83.
    const double reach = line.pen / 2.0 * across + 1.0;
    // A line may run leftwards or upwards, so the rectangle is normalized before it is widened;
    // otherwise the adjustment would shrink it. The aligned rectangle rounds outwards, and the
    // clipping comes before the union.
    bounds_ |= QRectF(QPointF(line.ax, line.ay), QPointF(line.bx, line.by))
                   .normalized()
                   .adjusted(-reach, -reach, reach, reach)
                   .toAlignedRect() &
               client;
}

QRect recordBounds(const std::vector<FigureRecord>& records) {
    BoundsSink sink;
    for (const FigureRecord& record : records) {
        replay(record, sink);
    }
    return sink.bounds();
}

void replay(const FigureRecord& record, ShapeSink& sink) {
    switch (record.kind) {
    case FigureRecord::Kind::Dot:
        if (const std::optional<DotShape> shape =
                engine::dotShape(record.mapping, record.pen, record.x1, record.y1, record.colour)) {
            sink.dot(*shape, record.mapping.client());
        }
        break;
    case FigureRecord::Kind::Line:
        if (const std::optional<LineShape> shape =
                engine::lineShape(record.mapping, record.pen, record.x1, record.y1, record.x2,
                                  record.y2, record.colour)) {
            sink.line(*shape, record.mapping.client());
        }
        break;
    case FigureRecord::Kind::CurveSet: {
        // The replay object stands in for both the plot's members and its host, so the run takes
        // its inputs from the record and not from the window. It goes to its end even when
        // callLimit cuts the drawing short.
        curves::SetReplay set(record.set);
        ReplayCanvas canvas(record, sink);
        curves::CALCOLA(set.members, set, canvas);
        break;
    }
    }
}

// Passes the construction's questions on to the window and notes what it was told. Anything
// that may have changed while a message was up (the window's size, the inputs) ends the
// noting by inputs: from there on the run's drawing is noted call by call.
class RecordingCanvas::CapturingHost : public curves::PlotHost {
public:
    CapturingHost(RecordingCanvas& canvas, curves::PlotHost& host, FigureRecord& record)
        : canvas_(canvas), host_(host), record_(record) {}

    curves::SegmentValue VALa() const override { return host_.VALa(); }
    curves::SegmentValue VALb() const override { return host_.VALb(); }
    curves::SegmentValue VALc() const override { return host_.VALc(); }
    curves::SegmentValue VALd() const override { return host_.VALd(); }
    curves::PaletteIndex Miocolor() const override { return host_.Miocolor(); }
    void setMiocolor(curves::PaletteIndex value) override { host_.setMiocolor(value); }
    double LeggiText1() override {
        return read(
            0, [this] { return host_.LeggiText1(); }, record_.set.V1e);
    }
    double LeggiText2() override {
        return read(
            1, [this] { return host_.LeggiText2(); }, record_.set.V2e);
    }
    double LeggiText3() override {
        return read(
            2, [this] { return host_.LeggiText3(); }, record_.set.PX);
    }
    double LeggiText4() override {
        return read(
            3, [this] { return host_.LeggiText4(); }, record_.set.PY);
    }
    bool chordsWanted() const override { return host_.chordsWanted(); }
    void message(const std::string& text) override {
        const unsigned long before = engine::messagesGiven();
        host_.message(text);
        afterMessages(before);
    }

private:
    // The first reading of each input is noted, and a later one that differs in its bits breaks
    // the set. This happens before the new value is returned: if 40 calls were drawn with the old
    // value, the set is noted with a limit of 40 and the calls after it one by one.
    template <typename Read> double read(int which, Read reader, double& noted) {
        const unsigned long before = engine::messagesGiven();
        const double value = reader();
        if (!seen_[which]) {
            seen_[which] = true;
            noted = value;
        } else if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(noted)) {
            canvas_.breakCurveSet(record_);
        }
        afterMessages(before);
        return value;
    }

    void afterMessages(unsigned long before) {
        // The mapping is compared only when a message was given in the meantime; if it is still
        // the same, the set goes on being noted by its inputs.
        if (engine::messagesGiven() != before && !(canvas_.canvas_.mapping() == record_.mapping)) {
            canvas_.breakCurveSet(record_);
        }
    }

    RecordingCanvas& canvas_;
    curves::PlotHost& host_;
    FigureRecord& record_;
    std::array<bool, 4> seen_{};
};

void RecordingCanvas::breakCurveSet(FigureRecord& record) {
    // Acts once a run. Noting the set now, and not at the end, puts it ahead of the single dots
    // and lines that follow, which keeps the drawing order.
    if (!raw_) {
        raw_ = true;
        record.callLimit = calls_;
        note(record);
    }
}

std::optional<curves::CurveSet> RecordingCanvas::CALCOLA(curves::PlotMembers& m,
                                                         curves::PlotHost& host) {
    const curves::SegmentValue a = host.VALa();
    const curves::SegmentValue b = host.VALb();
    const curves::SegmentValue c = host.VALc();
    const curves::SegmentValue d = host.VALd();
    if (!a || !b || !c || !d) {
        // Nothing is drawn, nothing to note.
        curves::CALCOLA(m, host, *this);
        return std::nullopt;
    }
    FigureRecord record;
    record.kind = FigureRecord::Kind::CurveSet;
    record.mapping = canvas_.mapping();
    curves::CurveSet& set = record.set;
    set.VALa = *a;
    set.VALb = *b;
    set.VALc = *c;
    set.VALd = *d;
    // Taken before the run, which gets the members by reference and may change them.
    set.P1 = m.P1;
    set.CX = m.CX;
    set.CY = m.CY;
    set.chords = host.chordsWanted();
    // The run raises the counter before its first dot.
    set.colour = static_cast<curves::PaletteIndex>(host.Miocolor() + 1);
    CapturingHost capturing(*this, host, record);
    inCurveSet_ = true;
    raw_ = false;
    calls_ = 0;
    // This object is the run's canvas, so each dot and line comes back through the methods below
    // to be counted or noted.
    curves::CALCOLA(m, capturing, *this);
    inCurveSet_ = false;
    // A broken set was already noted by breakCurveSet.
    if (!raw_) {
        note(record);
    }
    raw_ = false;
    // The plot inputs as the last step read them: other than the noted ones only when they
    // changed during the run.
    set.V1e = m.V1e;
    set.V2e = m.V2e;
    set.PX = m.PX;
    set.PY = m.PY;
    // The figure holds its own copy of the record, so the four values just assigned reach only the
    // caller.
    return set;
}

const QImage& RecordingCanvas::canvasImage() const {
    return canvas_.image();
}

PixelMapping RecordingCanvas::mapping() const {
    return canvas_.mapping();
}

// Scale and pen changes make no record of their own: a record carries the mapping, and a single
// dot or line the pen as well.
void RecordingCanvas::setScaleWidth(float width) {
    canvas_.setScaleWidth(width);
}
void RecordingCanvas::setScaleHeight(float height) {
    canvas_.setScaleHeight(height);
}
float RecordingCanvas::scaleWidth() const {
    return canvas_.scaleWidth();
}
float RecordingCanvas::scaleHeight() const {
    return canvas_.scaleHeight();
}
void RecordingCanvas::setPenWidth(int pixels) {
    canvas_.setPenWidth(pixels);
}

void RecordingCanvas::dot(float x, float y, curves::PaletteIndex colour) {
    // While a set is noted by its inputs a call is only counted, since the replay will produce it
    // again; the count becomes callLimit if the set breaks.
    if (inCurveSet_ && !raw_) {
        ++calls_;
    } else {
        noteRaw(FigureRecord::Kind::Dot, x, y, 0.0f, 0.0f, colour);
    }
    canvas_.dot(x, y, colour);
}

void RecordingCanvas::line(float x1, float y1, float x2, float y2, curves::PaletteIndex colour) {
    if (inCurveSet_ && !raw_) {
        ++calls_;
    } else {
        noteRaw(FigureRecord::Kind::Line, x1, y1, x2, y2, colour);
    }
    canvas_.line(x1, y1, x2, y2, colour);
}

void RecordingCanvas::clear() {
    canvas_.clear();
    // The figure is emptied before the listener is told, so a listener that looks at it finds it
    // empty.
    figure_.clear();
    if (listener_ != nullptr) {
        listener_->cleared();
    }
}

// Both whole sets and single shapes pass through here, and the listener is told once the figure
// has the record. The unnote and renote methods change the figure directly, without telling it.
void RecordingCanvas::note(const FigureRecord& record) {
    figure_.add(record);
    if (listener_ != nullptr) {
        listener_->added(record);
    }
}

void RecordingCanvas::noteRaw(FigureRecord::Kind kind, float x1, float y1, float x2, float y2,
                              curves::PaletteIndex colour) {
    // The curve set and the call limit keep their defaults, and a dot passes zeros for its second
    // point, so equal shapes drawn under the same mapping and pen compare equal.
    FigureRecord record;
    record.kind = kind;
    record.mapping = canvas_.mapping();
    record.pen = canvas_.penWidth();
    record.x1 = x1;
    record.y1 = y1;
    record.x2 = x2;
    record.y2 = y2;
    record.colour = colour;
    note(record);
}

} // namespace figure
