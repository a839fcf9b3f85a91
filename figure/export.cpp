/*
 * Turns a copied set of figure records into a PNG, SVG, PDF or TikZ, a clipboard object or a
 * printed page. A FigureExport settles its frame, background, caption and point names in its
 * constructor; its const methods then derive sizes and drawings from these, through pngPage for
 * pixels and vectorPage for points. The PNG is rasterised here and painting on a QPainter goes
 * through paintRecords, while the vector formats are handed to their writers as a Layout. The two
 * free functions at the end wrap write and print in a SafeFile: begin it, fill it, then commit or
 * cancel it.
 */
#include "figure/export.h"

#include "engine/palette.h"
#include "figure/caption.h"
#include "figure/painter_sink.h"
#include "figure/pdf_writer.h"
#include "figure/point_names.h"
#include "figure/raster_sink.h"
#include "figure/replay_grouped.h"
#include "figure/svg_writer.h"
#include "figure/tikz_writer.h"
#include "saving/safe_file.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace figure {

namespace {

// The clipboard's figure: its image and SVG made only when a program pastes them.
class FigureMimeData : public QMimeData {
public:
    // The copy shares the records through its pointers, so a paste made long after the copy still
    // gets the figure as it was then.
    explicit FigureMimeData(const FigureExport& figure) : figure_(figure) {}

    QStringList formats() const override {
        // The first name is the one under which Qt asks for a QImage. Each name listed here needs
        // its branch in retrieveData, or a paste of it falls through to the base class, which was
        // given no data.
        return {QStringLiteral("application/x-qt-image"), QStringLiteral("image/png"),
                QStringLiteral("image/svg+xml")};
    }
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    // Nothing is kept between calls, so a second paste draws the figure again. The two encoded
    // formats come back as bytes and the Qt one as a QImage, whatever type is asked for.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType == QLatin1String("image/svg+xml")) {
            return figure_.data(FigureFormat::Svg);
        }
        if (mimeType == QLatin1String("image/png")) {
            return figure_.data(FigureFormat::Png);
        }
        if (mimeType == QLatin1String("application/x-qt-image")) {
            return figure_.image();
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    FigureExport figure_;
};

// Whether a PDF is whole: it ends with its end mark, and each object of its cross-reference
// table, found where the end says, begins at the offset the table gives. A print whose writes
// failed midway (the printer's engine tells no one) fails this, whichever part was lost.
bool isWholePdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) {
        return false;
    }
    const qint64 size = file.size();
    // The views below point into this mapping, so they hold only while the file object lives and
    // stays open.
    const uchar* mapped = file.map(0, size);
    if (mapped == nullptr) {
        return false;
    }
    const QByteArrayView bytes(reinterpret_cast<const char*>(mapped), size);
    // Only the last 1,024 bytes are searched for the end mark, or the whole of a shorter file: one
    // of 300 bytes gives sliced(0).
    const QByteArrayView end = bytes.sliced(size - std::min<qint64>(size, 1024)).trimmed();
    if (!end.endsWith("%%EOF")) {
        return false;
    }
    const qsizetype start = end.lastIndexOf("startxref");
    if (start < 0) {
        return false;
    }
    bool ok = false;
    // From "startxref 4821 %%EOF", skipping the 9 letters of the word and dropping the 5 of the
    // mark leaves 4821, the offset of the table.
    const qint64 table = end.sliced(start + 9).chopped(5).trimmed().toLongLong(&ok);
    // The range is tested before the slice, which must not start past the end of the bytes.
    if (!ok || table <= 0 || table >= size || !bytes.sliced(table).startsWith("xref")) {
        return false;
    }
    // Subsections: "first count", then count entries of 20 bytes each.
    qint64 at = table + 4;
    const auto skipBlanks = [&] {
        while (at < size && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r')) {
            ++at;
        }
    };
    // Reads the digits at the cursor and leaves it just after them. No digit at all is a failure,
    // so a damaged header cannot pass for a zero.
    const auto readNumber = [&](qint64& value) {
        const qint64 from = at;
        while (at < size && bytes[at] >= '0' && bytes[at] <= '9') {
            ++at;
        }
        bool read = false;
        value = bytes.sliced(from, at - from).toLongLong(&read);
        return read && at > from;
    };
    int objects = 0;
    for (;;) {
        skipBlanks();
        if (at >= size) {
            return false;
        }
        if (bytes.sliced(at).startsWith("trailer")) {
            // The trailer ends the subsections. A table without a single object in use does not
            // count as a whole file.
            return objects > 0;
        }
        qint64 first = 0;
        qint64 count = 0;
        // The comma expression skips the blank between the two numbers: "0 6" gives first 0 and
        // count 6.
        if (!readNumber(first) || (skipBlanks(), !readNumber(count)) || count < 0) {
            return false;
        }
        skipBlanks();
        // The cursor moves on in the loop's own step, so an entry skipped with continue is still
        // stepped over.
        for (qint64 i = 0; i < count; ++i, at += 20) {
            if (at + 20 > size) {
                return false;
            }
            const QByteArrayView entry = bytes.sliced(at, 20);
            // The byte at 17 is the entry's kind: n for an object in use. Others have no object to
            // find.
            if (entry[17] != 'n') {
                continue;
            }
            bool read = false;
            const qint64 offset = entry.first(10).toLongLong(&read);
            // The entry "0000000321 00000 n", third of a subsection that starts at 0, has i = 2
            // and must lead to the text "2 0 obj" at offset 321.
            const QByteArray object = QByteArray::number(first + i) + ' ' +
                                      QByteArray::number(entry.sliced(11, 5).toInt()) + " obj";
            // An object is expected before the table, so an offset at or past it fails here, which
            // also keeps the slice within the file.
            if (!read || offset <= 0 || offset >= table ||
                !bytes.sliced(offset).startsWith(object)) {
                return false;
            }
            ++objects;
        }
    }
}

} // namespace

FigureExport::FigureExport(const RecordingCanvas& canvas, const ExportOptions& options)
    : FigureExport(canvas.figure(), canvas.mapping(), options) {}

// The members are set in the order of their declaration: the records come first because the frame
// and the caption are worked out from the stored copy, not from the figure. The names start as an
// empty list rather than a null pointer, so readers can dereference it without a test.
FigureExport::FigureExport(const Figure& figure, const engine::PixelMapping& page,
                           const ExportOptions& options)
    : records_(std::make_shared<const std::vector<FigureRecord>>(figure.snapshot())),
      options_(options), frame_(frameOf(*records_, page, options.area)),
      curveSets_(figure.curveSets()),
      caption_(std::make_shared<const std::vector<CaptionLine>>(
          !options.caption       ? std::vector<CaptionLine>()
          : options.captionTyped ? typedCaption(options.captionText, captionLines(*records_))
                                 : captionLines(*records_))),
      names_(std::make_shared<const std::vector<std::pair<QString, QRectF>>>()) {
    if (options.pointNames) {
        std::vector<std::pair<QString, QRectF>> names;
        // The boxes are placed with the same vector page that the painting uses later, so the
        // names need the frame to be settled already.
        for (const PointName& name : pointNames(*records_, frame_, vectorPage(frame_, options))) {
            names.emplace_back(name.text, name.box);
        }
        names_ = std::make_shared<const std::vector<std::pair<QString, QRectF>>>(std::move(names));
    }

    switch (options.background) {
    case ExportBackground::White:
        background_ = QColor(Qt::white);
        break;
    // The colour stays invalid, which the drawing methods read as "fill nothing".
    case ExportBackground::Transparent:
        break;
    case ExportBackground::Screen:
        background_ = engine::windowColour();
        break;
    }
}

QString FigureExport::sizeProblem(FigureFormat format) const {
    // The namespace is spelled out because the member of the same name would hide the free
    // function.
    return figure::sizeProblem(frame_, options_, format == FigureFormat::Png);
}

QSize FigureExport::pngSize() const {
    // The same pngPage call as in image(), caption height included, so the size announced is the
    // size drawn.
    return pngPage(frame_, options_, captionHeight(caption_->size())).size;
}

QSizeF FigureExport::pointSize() const {
    QSizeF size = vectorPage(frame_, options_).size;
    // The caption adds to the height alone; the width remains the figure's.
    size.rheight() += captionHeight(caption_->size());
    return size;
}

void FigureExport::paintNames(QPainter& painter, const QTransform& toTarget,
                              double perPoint) const {
    if (names_->empty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(engine::paletteColour(curves::kForeground)));
    const double dpi = std::max(1, painter.device()->logicalDpiY());
    QFont font(QStringLiteral("Liberation Sans"));
    // As for the caption: the size undone by the device's resolution, then scaled.
    font.setPointSizeF(kNamePoints * 72.0 / dpi);
    painter.setFont(font);
    for (const auto& [text, box] : *names_) {
        // The foot is the middle of the box's lower edge, taken to the target. The text starts
        // half its width to the left of it, so the name stays centred at any scale.
        const QPointF foot = toTarget.map(QPointF(box.center().x(), box.bottom()));
        painter.save();
        painter.translate(foot);
        painter.scale(perPoint, perPoint);
        painter.drawText(QPointF(-nameWidth(text) / 2.0, 0.0), text);
        painter.restore();
    }
    painter.restore();
}

void FigureExport::paintCaption(QPainter& painter, const QPointF& corner,
                                const QSizeF& perPoint) const {
    if (caption_->empty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Drawn in points scaled to the device: a font's point size is the device's own (1,200 per
    // inch on a printer), so the size is undone by the device's resolution to be the page's.
    painter.translate(corner);
    painter.scale(perPoint.width(), perPoint.height());
    const double dpi = std::max(1, painter.device()->logicalDpiY());
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(kCaptionPoints * 72.0 / dpi);
    painter.setFont(font);
    // Text is placed by its baseline, so the first line sits one font size below the gap.
    double y = kCaptionGap + kCaptionPoints;
    for (const CaptionLine& line : *caption_) {
        painter.setPen(QColor(line.colour));
        painter.drawText(QPointF(2.0, y), line.text);
        y += kCaptionLeading;
    }
    painter.restore();
}

Layout FigureExport::layout(const Progress& progress) const {
    return {*records_, frame_, vectorPage(frame_, options_), pointSize(), background_, *caption_,
            progress,  *names_};
}

QImage FigureExport::image() const {
    const PngPage png = pngPage(frame_, options_, captionHeight(caption_->size()));
    // Without a background the image needs an alpha channel, and it is cleared to transparent
    // below; with one, RGB32 is enough.
    QImage image(png.size, background_.isValid() ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (image.isNull()) {
        return image;
    }
    image.fill(background_.isValid() ? background_.rgba() : qRgba(0, 0, 0, 0));
    // The area's corner in the scaled page, rounded to a whole pixel. The names below use this
    // same rounded corner, so they stay in line with the strokes.
    const QPoint corner(static_cast<int>(std::lround(frame_.area.left() * png.scale)),
                        static_cast<int>(std::lround(frame_.area.top() * png.scale)));
    // At the PNG's scale, the area's corner at the image's; the caption's rows below are not the
    // figure's.
    RasterSink sink(image, corner, QRect(QPoint(0, 0), png.figure));
    for (const FigureRecord& record : *records_) {
        // Drawn as on a screen of that many more pixels.
        FigureRecord scaled = record;
        scaled.mapping.dpr *= png.scale;
        replay(scaled, sink);
    }
    image.setDotsPerMeterX(png.dotsPerMetreX);
    image.setDotsPerMeterY(png.dotsPerMetreY);
    if (!caption_->empty() || !names_->empty()) {
        QPainter painter(&image);
        QTransform toImage;
        toImage.translate(-corner.x(), -corner.y());
        toImage.scale(png.scale, png.scale);
        // The names are clipped to the figure's rows; the clip is lifted for the caption, which
        // lies beneath them.
        painter.setClipRect(QRect(QPoint(0, 0), png.figure));
        paintNames(painter, toImage, png.pixelsPerPoint.height());
        painter.setClipping(false);
        paintCaption(painter, QPointF(0.0, png.figure.height()), png.pixelsPerPoint);
    }
    return image;
}

bool FigureExport::paintRecords(QPainter& painter, const QRectF& target,
                                const Progress& progress) const {
    const QSizeF whole = pointSize();
    const VectorPage page = vectorPage(frame_, options_);
    // The scale comes from the widths alone, so the target should have the proportions of
    // pointSize(). A page 400 points wide in a target 800 units wide gives 2 units a point.
    const double perPoint = target.width() / std::max(whole.width(), 1e-9);
    const QRectF figureTarget(target.topLeft(), page.size * perPoint);
    const QRect& area = frame_.area;
    QTransform toTarget;
    toTarget.translate(figureTarget.left(), figureTarget.top());
    toTarget.scale(figureTarget.width() / std::max(area.width(), 1),
                   figureTarget.height() / std::max(area.height(), 1));
    // The last transform set is the first applied to a point: the area's corner goes to zero, then
    // comes the scale, then the shift to the target.
    toTarget.translate(-area.left(), -area.top());
    painter.save();
    if (background_.isValid()) {
        painter.fillRect(target, background_);
    }
    // Intersecting keeps a clip that the caller may have set on the painter.
    painter.setClipRect(figureTarget, Qt::IntersectClip);
    PainterSink sink(painter, area, toTarget, page.penScale * perPoint);
    const bool done = replayGrouped(
        *records_, frame_.page.size(), sink, progress, [](const FigureRecord& /*record*/) {},
        [](const FigureRecord& /*record*/) {});
    painter.restore();
    // A replay that was stopped gets neither names nor caption, since its drawing is to be thrown
    // away.
    if (done) {
        painter.save();
        painter.setClipRect(figureTarget, Qt::IntersectClip);
        paintNames(painter, toTarget, perPoint);
        painter.restore();
        paintCaption(painter, QPointF(target.left(), figureTarget.bottom()),
                     QSizeF(perPoint, perPoint));
    }
    return done;
}

void FigureExport::paint(QPainter& painter, const QRectF& target) const {
    paintRecords(painter, target, {});
}

bool FigureExport::writePng(QIODevice& device, const Progress& progress) const {
    // Progress has just two steps here, before the drawing and after the encoding, so a stop takes
    // effect at one of these.
    if (progress && !progress(0, 1)) {
        return false;
    }
    // Encoded in memory first: Qt's PNG writer loses its row table when its device fails
    // midway, so the file's own failure comes from the plain write below instead.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !image().save(&buffer, "PNG")) {
        return false;
    }
    if (progress && !progress(1, 1)) {
        return false;
    }
    // A short write counts as a failure too.
    return device.write(encoded) == encoded.size();
}

bool FigureExport::write(QIODevice& device, FigureFormat format, const Progress& progress) const {
    switch (format) {
    case FigureFormat::Png:
        return writePng(device, progress);
    case FigureFormat::Svg:
        return writeSvg(device, layout(progress));
    case FigureFormat::Pdf:
        return writePdf(device, layout(progress));
    case FigureFormat::Tikz:
        return writeTikz(device, layout(progress));
    }
    return false;
}

QByteArray FigureExport::data(FigureFormat format) const {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // A failed write gives an empty array, not the bytes written so far.
    if (!write(buffer, format)) {
        return {};
    }
    return out;
}

QMimeData* FigureExport::mimeData() const {
    // The object has no parent: it belongs to the caller, or to the clipboard it is handed to.
    return new FigureMimeData(*this);
}

QString FigureExport::printProblem(const QPrinter& printer) const {
    if (options_.fitToPage) {
        return {};
    }
    const QSizeF paper = printer.pageLayout().paintRect(QPageLayout::Millimeter).size();
    // Points to millimetres: 72 points are 25.4 mm.
    const QSizeF figure = pointSize() * (25.4 / 72.0);
    // A hundredth of a millimetre for the rounding of the page's own sizes.
    if (figure.width() <= paper.width() + 0.01 && figure.height() <= paper.height() + 0.01) {
        return {};
    }
    const auto cm = [](double mm) { return QLocale().toString(mm / 10.0, 'f', 1); };
    return QStringLiteral("La figura di %1 \u00d7 %2 cm non entra nell'area stampabile del "
                          "foglio (%3 \u00d7 %4 cm): scegliere una dimensione minore o "
                          "\u00abAdatta alla pagina\u00bb.")
        .arg(cm(figure.width()), cm(figure.height()), cm(paper.width()), cm(paper.height()));
}

bool FigureExport::print(QPrinter& printer) const {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // The viewport is in the printer's own units, as are the size and the target below. At 1,200
    // dpi, 72 points become 1,200 units.
    const QRectF area = painter.viewport();
    const QSizeF page = pointSize();
    // Fitted, or at the size chosen: a point is the printer's resolution over 72.
    QSizeF size(page.width() * printer.logicalDpiX() / 72.0,
                page.height() * printer.logicalDpiY() / 72.0);
    if (options_.fitToPage) {
        size = page.scaled(area.size(), Qt::KeepAspectRatio);
    }
    const QRectF target(area.center() - QPointF(size.width(), size.height()) / 2.0, size);
    paint(painter, target);
    // Ended here rather than by the destructor, so that the result can be returned and the output
    // is closed before printFigure reads it back.
    return painter.end();
}

QString writeFigureFile(const FigureExport& figure, const QString& path, FigureFormat format,
                        const Progress& progress, bool* stopped) {
    if (stopped != nullptr) {
        *stopped = false;
    }
    saving::SafeFile file(path);
    if (QString reason = file.begin(); !reason.isEmpty()) {
        return reason;
    }
    bool wasStopped = false;
    // Left empty when there is no progress to report, so the writers' own test for one still
    // works.
    Progress watched;
    if (progress) {
        watched = [&progress, &wasStopped](int done, int total) {
            wasStopped = !progress(done, total);
            return !wasStopped;
        };
    }
    const bool written = figure.write(file, format, watched);
    // Looked at before the result of the write, because a stopped write also returns false and
    // would otherwise be reported as an error.
    if (wasStopped) {
        file.cancel();
        if (stopped != nullptr) {
            *stopped = true;
        }
        return {};
    }
    if (!written || !file.failure().isEmpty()) {
        QString reason =
            file.failure().isEmpty() ? QStringLiteral("errore di scrittura") : file.failure();
        // The reason is taken before the cancel, while the file still has its failure to tell.
        file.cancel();
        return reason;
    }
    return file.commit();
}

QString printFigure(const FigureExport& figure, QPrinter& printer) {
    const QString named = printer.outputFileName();
    if (named.isEmpty()) {
        figure.print(printer);
        return {};
    }
    saving::SafeFile file(named);
    if (QString reason = file.begin(); !reason.isEmpty()) {
        return reason;
    }
    // The printer keeps its format: the temporary file's name does not end in ".pdf".
    printer.setOutputFileName(file.temporaryPath());
    const bool printed = figure.print(printer);
    // Read before the name goes back and set again after it, since setting a name can change the
    // format. The printer leaves with the name it came with.
    const QPrinter::OutputFormat format = printer.outputFormat();
    printer.setOutputFileName(named);
    printer.setOutputFormat(format);
    if (!printed || !isWholePdf(file.temporaryPath())) {
        QString reason = file.writeFailure();
        file.cancel();
        return reason;
    }
    return file.commit();
}

} // namespace figure
