#include "engine/figure_export.h"

#include "engine/canvas_widget.h"
#include "engine/figure.h"
#include "engine/palette.h"

#include <QBuffer>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// One screen pixel is 0.75 pt: 96 pixels per inch.
constexpr double kPointsPerPixel = 0.75;

// About as many curve sets as pdflatex's default memory holds in one picture.
constexpr std::size_t kTexMemorySets = 60;

// The figure's shapes drawn with a painter in device pixels, smoothed, over the whole page. A
// shape that was clipped by a smaller client area than the page's when it was drawn is clipped
// the same way here, by its outline, so no output relies on the device's own clipping.
class PainterSink : public ShapeSink {
public:
    PainterSink(QPainter& painter, const QRect& page)
        : painter_(painter), page_(page),
          // PDF (files and printers) draws a round dot as a zero-length stroke with round caps,
          // a fifth of the work of an ellipse's four curves, to the same filled disc.
          dotsAsPoints_(painter.paintEngine() != nullptr &&
                        painter.paintEngine()->type() == QPaintEngine::Pdf) {
        painter_.setRenderHint(QPainter::Antialiasing);
    }

    void dot(const DotShape& dot, const QRect& client) override {
        const QColor colour(paletteColour(dot.colour));
        const double radius = dot.diameter / 2.0;
        if (clips(client, dot.box)) {
            QPainterPath disc;
            disc.addEllipse(QPointF(dot.cx, dot.cy), radius, radius);
            fill(disc.intersected(clientPath(client)), colour);
            return;
        }
        if (dotsAsPoints_) {
            if (mode_ != Mode::Stroke || colour != colour_ || pen_ != dot.diameter) {
                mode_ = Mode::Stroke;
                colour_ = colour;
                pen_ = dot.diameter;
                painter_.setPen(QPen(colour, dot.diameter, Qt::SolidLine, Qt::RoundCap));
                painter_.setBrush(Qt::NoBrush);
            }
            painter_.drawLine(QPointF(dot.cx, dot.cy), QPointF(dot.cx, dot.cy));
            return;
        }
        if (mode_ != Mode::Fill || colour != colour_) {
            mode_ = Mode::Fill;
            colour_ = colour;
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(colour);
        }
        painter_.drawEllipse(QPointF(dot.cx, dot.cy), radius, radius);
    }

    void line(const LineShape& line, const QRect& client) override {
        const QColor colour(paletteColour(line.colour));
        const double reach = line.pen / 2.0;
        const QRectF bounds = QRectF(QPointF(line.ax, line.ay), QPointF(line.bx, line.by))
                                  .normalized()
                                  .adjusted(-reach, -reach, reach, reach);
        if (clips(client, bounds.toAlignedRect())) {
            QPainterPath path;
            path.moveTo(line.ax, line.ay);
            path.lineTo(line.bx, line.by);
            QPainterPathStroker stroker;
            stroker.setWidth(line.pen);
            stroker.setCapStyle(Qt::RoundCap);
            fill(stroker.createStroke(path).intersected(clientPath(client)), colour);
            return;
        }
        if (mode_ != Mode::Stroke || colour != colour_ || line.pen != pen_) {
            mode_ = Mode::Stroke;
            colour_ = colour;
            pen_ = line.pen;
            painter_.setPen(QPen(colour, line.pen, Qt::SolidLine, Qt::RoundCap));
            painter_.setBrush(Qt::NoBrush);
        }
        painter_.drawLine(QPointF(line.ax, line.ay), QPointF(line.bx, line.by));
    }

private:
    enum class Mode { None, Fill, Stroke };

    // Whether the shape's pixels reach outside a client area that does not cover the page.
    bool clips(const QRect& client, const QRect& box) const {
        return !client.contains(page_) && !client.contains(box);
    }
    static QPainterPath clientPath(const QRect& client) {
        QPainterPath path;
        path.addRect(QRectF(client));
        return path;
    }
    void fill(const QPainterPath& path, const QColor& colour) {
        mode_ = Mode::None;
        painter_.fillPath(path, colour);
    }

    QPainter& painter_;
    QRect page_;
    bool dotsAsPoints_;
    Mode mode_ = Mode::None;
    QColor colour_;
    int pen_ = 0;
};

// Passes shapes on grouped by colour, size and clip, which makes far fewer paths and style
// changes than the drawing order, where the dots of the two paths and of the curve alternate.
// A shape only moves ahead of shapes it does not touch (tracked on a grid of squares), so every
// pixel still ends in the colour of the last shape drawn over it. The shapes are held a bounded
// number at a time.
class GroupingSink : public ShapeSink {
public:
    // Room is made at once for the shapes of about as many curve sets (a set makes up to 543
    // dots and 36 chords), up to the number held at a time.
    GroupingSink(ShapeSink& next, const QSize& page, std::size_t curveSets)
        : next_(next), columns_(std::max(1, (page.width() + kCell - 1) / kCell)),
          rows_(std::max(1, (page.height() + kCell - 1) / kCell)),
          cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), -1) {
        const std::size_t expected = std::min(kHeld, curveSets * 580 + 16);
        held_.reserve(expected);
        groupOf_.reserve(expected);
    }

    void dot(const DotShape& dot, const QRect& client) override {
        Shape shape;
        shape.isDot = true;
        shape.a = dot.cx;
        shape.b = dot.cy;
        shape.boxLeft = dot.box.left();
        shape.boxTop = dot.box.top();
        shape.width = dot.diameter;
        shape.colour = dot.colour;
        shape.clip = clipIndex(client);
        add(shape, &dot.box, 1);
    }

    void line(const LineShape& line, const QRect& client) override {
        Shape shape;
        shape.a = line.ax;
        shape.b = line.ay;
        shape.c = line.bx;
        shape.d = line.by;
        shape.width = line.pen;
        shape.colour = line.colour;
        shape.clip = clipIndex(client);
        // Piece by piece, so a long slanted chord holds the squares it crosses, not its box.
        const double reach = line.pen / 2.0 + 1.0;
        const double length = std::max(std::abs(line.bx - line.ax), std::abs(line.by - line.ay));
        const int pieces = std::clamp(static_cast<int>(std::ceil(length / kCell)), 1, 4096);
        std::vector<QRect>& boxes = boxes_;
        boxes.clear();
        for (int piece = 0; piece < pieces; ++piece) {
            const double t0 = static_cast<double>(piece) / pieces;
            const double t1 = static_cast<double>(piece + 1) / pieces;
            boxes.push_back(
                QRectF(
                    QPointF(line.ax + t0 * (line.bx - line.ax), line.ay + t0 * (line.by - line.ay)),
                    QPointF(line.ax + t1 * (line.bx - line.ax), line.ay + t1 * (line.by - line.ay)))
                    .normalized()
                    .adjusted(-reach, -reach, reach, reach)
                    .toAlignedRect());
        }
        add(shape, boxes.data(), boxes.size());
    }

    void finish() { flush(); }

private:
    static constexpr int kCell = 16;
    static constexpr std::size_t kHeld = 1 << 14;

    // A dot (centre a, b) or a line (a, b to c, d), compact: tens of thousands are held.
    struct Shape {
        double a = 0.0;
        double b = 0.0;
        double c = 0.0;
        double d = 0.0;
        int width = 1; // a dot's diameter, a line's pen
        int boxLeft = 0;
        int boxTop = 0;
        int clip = 0; // in clips_
        curves::PaletteIndex colour = 0;
        bool isDot = false;
    };

    int clipIndex(const QRect& client) {
        // Few: one per window size the figure was drawn at.
        for (std::size_t i = clips_.size(); i-- > 0;) {
            if (clips_[i] == client) {
                return static_cast<int>(i);
            }
        }
        clips_.push_back(client);
        return static_cast<int>(clips_.size() - 1);
    }

    static std::uint64_t keyOf(const Shape& shape) {
        return (static_cast<std::uint64_t>(shape.isDot) << 63) ^
               (static_cast<std::uint64_t>(static_cast<std::uint16_t>(shape.colour)) << 44) ^
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(shape.clip)) << 24) ^
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(shape.width));
    }

    template <typename Visit> void forCells(const QRect* boxes, std::size_t count, Visit visit) {
        for (const QRect& box : std::span<const QRect>(boxes, count)) {
            const int left = std::clamp(box.left() / kCell, 0, columns_ - 1);
            const int right = std::clamp(box.right() / kCell, 0, columns_ - 1);
            const int top = std::clamp(box.top() / kCell, 0, rows_ - 1);
            const int bottom = std::clamp(box.bottom() / kCell, 0, rows_ - 1);
            for (int row = top; row <= bottom; ++row) {
                for (int column = left; column <= right; ++column) {
                    visit(
                        cells_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                               static_cast<std::size_t>(column)]);
                }
            }
        }
    }

    void add(const Shape& shape, const QRect* boxes, std::size_t count) {
        const std::uint64_t key = keyOf(shape);
        int latestOver = -1;
        forCells(boxes, count,
                 [&latestOver](int cell) { latestOver = std::max(latestOver, cell); });
        // The newest group of this style, if nothing drawn after it touches the shape. Styles
        // are few, so a short list searched from its end does; keys are compared with the
        // style itself too, as a hash collision must not merge two styles.
        int target = -1;
        for (auto entry = latest_.rbegin(); entry != latest_.rend(); ++entry) {
            if (entry->first == key &&
                sameStyle(held_[static_cast<std::size_t>(
                              firstOf_[static_cast<std::size_t>(entry->second)])],
                          shape)) {
                if (entry->second >= latestOver) {
                    target = entry->second;
                } else {
                    latest_.erase(std::next(entry).base());
                }
                break;
            }
        }
        if (target < 0) {
            target = static_cast<int>(firstOf_.size());
            firstOf_.push_back(static_cast<int>(held_.size()));
            latest_.emplace_back(key, target);
        }
        held_.push_back(shape);
        groupOf_.push_back(target);
        forCells(boxes, count, [target](int& cell) { cell = std::max(cell, target); });
        if (held_.size() >= kHeld) {
            flush();
        }
    }

    static bool sameStyle(const Shape& a, const Shape& b) {
        return a.isDot == b.isDot && a.clip == b.clip && a.colour == b.colour && a.width == b.width;
    }

    // The held shapes group by group, each group in its drawing order.
    void flush() {
        std::vector<std::size_t> start(firstOf_.size() + 1, 0);
        for (const int group : groupOf_) {
            ++start[static_cast<std::size_t>(group) + 1];
        }
        for (std::size_t group = 1; group < start.size(); ++group) {
            start[group] += start[group - 1];
        }
        std::vector<std::size_t> order(held_.size());
        for (std::size_t i = 0; i < held_.size(); ++i) {
            order[start[static_cast<std::size_t>(groupOf_[i])]++] = i;
        }
        for (const std::size_t i : order) {
            const Shape& shape = held_[i];
            const QRect& client = clips_[static_cast<std::size_t>(shape.clip)];
            if (shape.isDot) {
                DotShape dot;
                dot.cx = shape.a;
                dot.cy = shape.b;
                dot.diameter = shape.width;
                dot.box = QRect(shape.boxLeft, shape.boxTop, shape.width, shape.width);
                dot.colour = shape.colour;
                next_.dot(dot, client);
            } else {
                LineShape line;
                line.ax = shape.a;
                line.ay = shape.b;
                line.bx = shape.c;
                line.by = shape.d;
                line.pen = shape.width;
                line.colour = shape.colour;
                next_.line(line, client);
            }
        }
        held_.clear();
        groupOf_.clear();
        firstOf_.clear();
        latest_.clear();
        std::fill(cells_.begin(), cells_.end(), -1);
    }

    ShapeSink& next_;
    int columns_;
    int rows_;
    std::vector<int> cells_; // the newest group that drew in each square
    std::vector<Shape> held_;
    std::vector<int> groupOf_;
    std::vector<int> firstOf_; // each group's first shape
    std::vector<std::pair<std::uint64_t, int>> latest_;
    std::vector<QRect> clips_;
    std::vector<QRect> boxes_; // a line's pieces, kept to save allocations
};

// TikZ text: coordinates in device pixels with y downward, as on the canvas; the picture's x and
// y units make them points. Runs of shapes of one colour and size share a path. A dot is a
// zero-length stroke with round caps, which draws the same filled disc as a circle path for a
// small part of the text, and so of TeX's memory.
class TikzSink : public ShapeSink {
public:
    TikzSink(QIODevice& device, const QRect& page, double pointsPerUnit)
        : device_(device), page_(page), pointsPerUnit_(pointsPerUnit) {
        body_.reserve(kChunk + 4096);
    }

    // False once a write to the device failed.
    bool ok() const { return ok_; }

    void dot(const DotShape& dot, const QRect& client) override {
        begin(client, dot.colour, dot.diameter);
        point(dot.cx, dot.cy);
        // Back to the same point: the stroke of no length that its round caps make a disc.
        body_ += "--++(0,0)";
    }

    void line(const LineShape& line, const QRect& client) override {
        begin(client, line.colour, line.pen);
        point(line.ax, line.ay);
        body_ += "--";
        point(line.bx, line.by);
    }

    void finish() {
        endPath();
        endScope();
        flushChunk();
    }

private:
    // Short paths: TikZ gathers a path in a macro, which costs more the longer it grows.
    static constexpr int kShapesPerPath = 32;

    void begin(const QRect& client, curves::PaletteIndex colour, int width) {
        const QRect clip = client.contains(page_) ? QRect() : client;
        if (clip != clip_) {
            endPath();
            endScope();
            clip_ = clip;
            if (!clip_.isNull()) {
                body_ += "\\begin{scope}\\clip (0,0) rectangle ";
                point(clip_.width(), clip_.height());
                body_ += ";\n";
            }
        }
        if (inPath_ && colour == colour_ && width == width_ && shapes_ < kShapesPerPath) {
            body_ += ' ';
            ++shapes_;
            return;
        }
        endPath();
        flushChunk(kChunk);
        colour_ = colour;
        width_ = width;
        body_ += "\\draw[morventa";
        number(static_cast<double>(static_cast<int>(colour) & 15), 0);
        body_ += ",line width=";
        number(width * pointsPerUnit_, 4);
        body_ += "bp] ";
        inPath_ = true;
        shapes_ = 1;
    }

    void endPath() {
        if (inPath_) {
            body_ += ";\n";
            inPath_ = false;
        }
    }

    void endScope() {
        if (!clip_.isNull()) {
            body_ += "\\end{scope}\n";
            clip_ = QRect();
        }
    }

    void point(double x, double y) {
        body_ += '(';
        number(x, 2);
        body_ += ',';
        number(y, 2);
        body_ += ')';
    }

    // Written without the locale: TeX wants a point as the decimal separator.
    void number(double value, int decimals) {
        // Dot centres are whole or half pixels: written as integers, which is quicker.
        const double twice = value * 2.0;
        if (decimals >= 1 && std::abs(value) < 1e9 && twice == std::floor(twice)) {
            const long long halves = static_cast<long long>(twice);
            std::array<char, 24> text{};
            const long long whole = halves / 2;
            const bool half = halves % 2 != 0;
            char* end = text.data();
            if (half && halves < 0 && whole == 0) {
                *end++ = '-';
            }
            end = std::to_chars(end, text.data() + text.size(), whole).ptr;
            if (half) {
                *end++ = '.';
                *end++ = '5';
            }
            body_.append(text.data(), static_cast<std::size_t>(end - text.data()));
            return;
        }
        std::array<char, 48> text{};
        const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                                std::chars_format::fixed, decimals);
        if (error != std::errc()) {
            body_ += '0';
            return;
        }
        // Trailing zeros (and a bare point) say nothing.
        const char* last = end;
        if (decimals > 0) {
            while (last > text.data() && last[-1] == '0') {
                --last;
            }
            if (last > text.data() && last[-1] == '.') {
                --last;
            }
        }
        if (last - text.data() == 2 && text[0] == '-' && text[1] == '0') {
            body_ += '0';
            return;
        }
        body_.append(text.data(), static_cast<std::size_t>(last - text.data()));
    }

    // Written to the device a chunk at a time, so a large figure's text is never held whole.
    static constexpr std::size_t kChunk = 1 << 16;
    void flushChunk(std::size_t atLeast = 0) {
        if (body_.size() > atLeast && !body_.empty()) {
            const auto size = static_cast<qint64>(body_.size());
            ok_ = ok_ && device_.write(body_.data(), size) == size;
            body_.clear();
        }
    }

    QIODevice& device_;
    std::string body_;
    bool ok_ = true;
    QRect page_;
    double pointsPerUnit_;
    QRect clip_;
    bool inPath_ = false;
    curves::PaletteIndex colour_ = 0;
    int width_ = 0;
    int shapes_ = 0;
};

QByteArray rgbText(QRgb rgb) {
    return QByteArray::number(qRed(rgb)) + ',' + QByteArray::number(qGreen(rgb)) + ',' +
           QByteArray::number(qBlue(rgb));
}

} // namespace

FigureExport::FigureExport(const RecordingCanvas& canvas)
    : FigureExport(canvas.figure(), canvas.canvasImage(), canvas.mapping()) {}

FigureExport::FigureExport(const Figure& figure, const QImage& image, const PixelMapping& page)
    : figure_(figure), dpr_(page.dpr) {
    const QRect client = page.client().intersected(image.rect());
    pixels_ = image.copy(client);
    pixels_.setDevicePixelRatio(dpr_);
    // 96 pixels per inch at a ratio of 1, as the vector formats take them.
    const int dotsPerMetre = static_cast<int>(std::lround(96.0 * dpr_ / 0.0254));
    pixels_.setDotsPerMeterX(dotsPerMetre);
    pixels_.setDotsPerMeterY(dotsPerMetre);
}

QSizeF FigureExport::pointSize() const {
    return QSizeF(pixels_.width(), pixels_.height()) * (kPointsPerPixel / dpr_);
}

void FigureExport::paint(QPainter& painter, const QRectF& target) const {
    const QRect page(QPoint(0, 0), pixels_.size());
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / page.width(), target.height() / page.height());
    painter.setClipRect(page, Qt::IntersectClip);
    painter.fillRect(page, windowColour());
    PainterSink sink(painter, page);
    GroupingSink grouping(sink, page.size(), figure_.curveSets());
    figure_.replay(grouping);
    grouping.finish();
    painter.restore();
}

QByteArray FigureExport::inMemory(FigureFormat format) const {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    write(buffer, format);
    return out;
}

QByteArray FigureExport::svg() const {
    return inMemory(FigureFormat::Svg);
}

QByteArray FigureExport::pdf() const {
    return inMemory(FigureFormat::Pdf);
}

QByteArray FigureExport::tikz() const {
    return inMemory(FigureFormat::Tikz);
}

bool FigureExport::writeTikz(QIODevice& device) const {
    const QRect page(QPoint(0, 0), pixels_.size());
    const double pointsPerUnit = kPointsPerPixel / dpr_;
    QByteArray unit = QByteArray::number(pointsPerUnit, 'g', 10);
    QByteArray head;
    // In PostScript points (bp), as the PDF and SVG are: TeX's pt is a little smaller.
    head += "% MORVENTA: " + QByteArray::number(page.width()) + " x " +
            QByteArray::number(page.height()) + " pixels, 1 pixel = " + unit + " bp\n";
    // TeX keeps the whole picture in its main memory: 56 curve sets with chords at 1280 x 1024
    // take 3.6 of pdflatex's default 5 million words.
    if (figure_.curveSets() > kTexMemorySets) {
        head +=
            "% Many curve sets: should pdflatex run out of memory, lualatex has no such limit.\n";
    }
    head += "\\begin{tikzpicture}[x=" + unit + "bp,y=-" + unit + "bp,line cap=round]\n";
    // The window colour and the palette, each once by name (15, white, is never drawn).
    head += "\\definecolor{morventasfondo}{RGB}{" + rgbText(windowColour().rgb()) + "}\n";
    for (int i = 0; i < 15; ++i) {
        head += "\\definecolor{morventa" + QByteArray::number(i) + "}{RGB}{" +
                rgbText(paletteColour(static_cast<curves::PaletteIndex>(i))) + "}\n";
    }
    const QByteArray corner =
        "(" + QByteArray::number(page.width()) + "," + QByteArray::number(page.height()) + ")";
    head += "\\useasboundingbox (0,0) rectangle " + corner + ";\n";
    head += "\\clip (0,0) rectangle " + corner + ";\n";
    head += "\\fill[morventasfondo] (0,0) rectangle " + corner + ";\n";
    if (device.write(head) != head.size()) {
        return false;
    }
    TikzSink sink(device, page, pointsPerUnit);
    GroupingSink grouping(sink, page.size(), figure_.curveSets());
    figure_.replay(grouping);
    grouping.finish();
    sink.finish();
    // No space after the picture: it would widen the box it is set in.
    const QByteArray tail = "\\end{tikzpicture}%\n";
    return sink.ok() && device.write(tail) == tail.size();
}

bool FigureExport::write(QIODevice& device, FigureFormat format) const {
    switch (format) {
    case FigureFormat::Png: {
        // Encoded in memory first: Qt's PNG writer loses its row table when its device fails
        // midway, so the file's own failure comes from the plain write below instead.
        QByteArray encoded;
        QBuffer buffer(&encoded);
        if (!buffer.open(QIODevice::WriteOnly) || !pixels_.save(&buffer, "PNG")) {
            return false;
        }
        return device.write(encoded) == encoded.size();
    }
    case FigureFormat::Svg: {
        QSvgGenerator generator;
        generator.setOutputDevice(&device);
        generator.setResolution(static_cast<int>(std::lround(96.0 * dpr_)));
        generator.setSize(pixels_.size());
        generator.setViewBox(QRect(QPoint(0, 0), pixels_.size()));
        generator.setTitle(QStringLiteral("MORVENTA"));
        QPainter painter;
        if (!painter.begin(&generator)) {
            return false;
        }
        paint(painter, QRectF(QPointF(0, 0), QSizeF(pixels_.size())));
        return painter.end() && device.isOpen();
    }
    case FigureFormat::Pdf: {
        QPdfWriter writer(&device);
        writer.setCreator(QStringLiteral("MORVENTA"));
        writer.setTitle(QStringLiteral("MORVENTA"));
        writer.setResolution(static_cast<int>(std::lround(96.0 * dpr_)));
        writer.setPageLayout(
            QPageLayout(QPageSize(pointSize(), QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&writer)) {
            return false;
        }
        paint(painter, QRectF(QPointF(0, 0), QSizeF(pixels_.size())));
        return painter.end();
    }
    case FigureFormat::Tikz:
        return writeTikz(device);
    }
    return false;
}

QMimeData* FigureExport::mimeData() const {
    auto* data = new QMimeData;
    data->setImageData(pixels_);
    data->setData(QStringLiteral("image/svg+xml"), svg());
    return data;
}

void FigureExport::print(QPrinter& printer) const {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return;
    }
    const QRectF area = painter.viewport();
    const double scale = std::min(area.width() / pixels_.width(), area.height() / pixels_.height());
    const QSizeF size = QSizeF(pixels_.size()) * scale;
    const QRectF target(area.center() - QPointF(size.width(), size.height()) / 2.0, size);
    paint(painter, target);
    painter.end();
}

namespace {

// Passes the writers' output on to the file and keeps the first failure: the writers do not all
// check what their device accepted, and a short write on a full disk is not an error by itself.
class CheckedOutput : public QIODevice {
public:
    explicit CheckedOutput(QFileDevice& file) : file_(file) { open(QIODevice::WriteOnly); }

    QString failure() const { return failure_; }

protected:
    qint64 readData(char* /*data*/, qint64 /*maxSize*/) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        qint64 done = 0;
        while (done < size && failure_.isEmpty()) {
            const qint64 written = file_.write(data + done, size - done);
            if (written <= 0) {
                failure_ = file_.errorString();
                if (failure_.isEmpty()) {
                    failure_ = QStringLiteral("errore di scrittura");
                }
                break;
            }
            done += written;
        }
        return failure_.isEmpty() ? size : -1;
    }

private:
    QFileDevice& file_;
    QString failure_;
};

} // namespace

QString writeFigureFile(const FigureExport& figure, const QString& path, FigureFormat format) {
    QSaveFile file(path);
    // Unbuffered, so that each write reaches the system and its failure is seen at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return file.errorString();
    }
    CheckedOutput output(file);
    const bool written = figure.write(output, format);
    if (!written || !output.failure().isEmpty()) {
        QString reason =
            output.failure().isEmpty() ? QStringLiteral("errore di scrittura") : output.failure();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

} // namespace engine
