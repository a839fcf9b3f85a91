#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

class QIODevice;
class QMimeData;
class QPainter;
class QPrinter;

namespace engine {
struct PixelMapping;
} // namespace engine

namespace figure {

class Figure;
class RecordingCanvas;

enum class FigureFormat { Png, Svg, Pdf, Tikz };

// The plot canvas's figure as it stands, ready to be written: its pixels for PNG, its records
// replayed for the vector formats, over the whole client area at one screen pixel to 0.75 pt.
class FigureExport {
public:
    explicit FigureExport(const RecordingCanvas& canvas);
    FigureExport(const Figure& figure, const QImage& image, const engine::PixelMapping& page);

    // The client area in device pixels, and in points.
    QSize pixelSize() const { return pixels_.size(); }
    QSizeF pointSize() const;

    // The canvas's pixels over the client area, at the screen's device pixel ratio.
    const QImage& image() const { return pixels_; }
    // The figure drawn as vectors into a painter, device pixels mapped onto the target rectangle.
    void paint(QPainter& painter, const QRectF& target) const;
    QByteArray svg() const;
    QByteArray pdf() const;
    QByteArray tikz() const;

    // Writes the format to the device; false when it fails.
    bool write(QIODevice& device, FigureFormat format) const;
    // The clipboard's content: the image and its SVG.
    QMimeData* mimeData() const;
    // Fitted to the printable area, centred, proportions kept.
    void print(QPrinter& printer) const;

private:
    QByteArray inMemory(FigureFormat format) const;

    const Figure& figure_;
    QImage pixels_;
    double dpr_ = 1.0;
};

// Writes the whole file or nothing: an existing file of that name is replaced only once the new
// one is complete. Returns the system's reason when it fails, an empty string when it succeeds.
QString writeFigureFile(const FigureExport& figure, const QString& path, FigureFormat format);

} // namespace figure
