#pragma once

#include "document/figure_records.h"
#include "figure/export_options.h"
#include "figure/layout.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class QMimeData;
class QPainter;
class QPrinter;

namespace engine {
struct PixelMapping;
} // namespace engine

namespace figure {

class RecordingCanvas;

enum class FigureFormat { Png, Svg, Pdf, Tikz };

// A figure ready to be written with the export's choices: a copy of the plot's records, where
// they fall and the colours, so that it can be written on another thread while the window draws
// on, and copied cheaply.
class FigureExport {
public:
    explicit FigureExport(const RecordingCanvas& canvas, const ExportOptions& options = {});
    FigureExport(const Figure& figure, const engine::PixelMapping& page,
                 const ExportOptions& options = {});

    const ExportOptions& options() const { return options_; }
    const Frame& frame() const { return frame_; }
    std::size_t curveSets() const { return curveSets_; }
    // Why the choices cannot be written in this format (an Italian sentence), or an empty string.
    QString sizeProblem(FigureFormat format) const;

    // The PNG: its size, and its pixels drawn from the records at its scale by the canvas's own
    // rasteriser, with the resolution that gives it the PDF's physical size.
    QSize pngSize() const;
    QSize pixelSize() const { return pngSize(); }
    QImage image() const;
    // The vector formats' page in points, the caption included.
    QSizeF pointSize() const;
    // The letters of the points when named, their boxes in the page's device pixels.
    const std::vector<std::pair<QString, QRectF>>& names() const { return *names_; }
    // The figure drawn as vectors into a painter, the page fitted to the target rectangle.
    void paint(QPainter& painter, const QRectF& target) const;

    // Writes the format to the device as it goes; false when a write fails or the progress
    // stopped it. Safe on any thread, several at once.
    bool write(QIODevice& device, FigureFormat format, const Progress& progress = {}) const;
    QByteArray data(FigureFormat format) const;
    QByteArray svg() const { return data(FigureFormat::Svg); }
    QByteArray pdf() const { return data(FigureFormat::Pdf); }
    QByteArray tikz() const { return data(FigureFormat::Tikz); }
    // The clipboard's content: the image and the SVG, each made when a program asks for it.
    QMimeData* mimeData() const;
    // Centred on the printable area, fitted to it (proportions kept) or at the size chosen; the
    // paper's own white around it. False when the printer could not be painted on.
    bool print(QPrinter& printer) const;
    // Why the figure at the size chosen does not fit the printer's page, or an empty string.
    QString printProblem(const QPrinter& printer) const;

private:
    Layout layout(const Progress& progress) const;
    bool paintRecords(QPainter& painter, const QRectF& target, const Progress& progress) const;
    bool writePng(QIODevice& device, const Progress& progress) const;
    // The caption below the figure, its top left corner at corner, perPoint device units a point
    // across and down.
    void paintCaption(QPainter& painter, const QPointF& corner, const QSizeF& perPoint) const;
    // The points' letters, device pixels of the page mapped by toTarget, perPoint device units
    // a point of the page down.
    void paintNames(QPainter& painter, const QTransform& toTarget, double perPoint) const;

    std::shared_ptr<const std::vector<FigureRecord>> records_;
    ExportOptions options_;
    Frame frame_;
    std::size_t curveSets_ = 0;
    QColor background_; // invalid when transparent
    std::shared_ptr<const std::vector<CaptionLine>> caption_;
    std::shared_ptr<const std::vector<std::pair<QString, QRectF>>> names_;
};

// Writes the whole file or nothing: an existing file of that name is replaced only once the new
// one is complete. Returns the system's reason when it fails; an empty string when it succeeds,
// or when the progress stopped it (then *stopped is set, and no file was made or changed).
QString writeFigureFile(const FigureExport& figure, const QString& path, FigureFormat format,
                        const Progress& progress = {}, bool* stopped = nullptr);

// Prints the figure. A print to a file (the print dialog's PDF) is written as writeFigureFile
// writes: into a temporary file beside it, checked whole, then put in place, so an older file
// stays as it was when it fails. Returns the reason a print to a file failed, else empty.
QString printFigure(const FigureExport& figure, QPrinter& printer);

} // namespace figure
