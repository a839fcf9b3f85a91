#include "figure/export.h"

#include "engine/palette.h"
#include "figure/figure.h"
#include "figure/grouping_sink.h"
#include "figure/painter_sink.h"
#include "figure/tikz_writer.h"

#include <QBuffer>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace figure {

using engine::PixelMapping;

namespace {

// One screen pixel is 0.75 pt: 96 pixels per inch.
constexpr double kPointsPerPixel = 0.75;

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
    painter.fillRect(page, engine::windowColour());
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
        return writeTikz(device, figure_, pixels_.size(), kPointsPerPixel / dpr_);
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

} // namespace figure
