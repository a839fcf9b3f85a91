#pragma once

// Rendering a figure's files back with the common viewers' engines and comparing the result with
// the figure as the program draws it.
//
// A render matches a reference when (1) every pixel the reference sets (any colour but the
// background) has a pixel within 1 pixel (its 3 x 3 neighbourhood) in the render that differs
// from the background by more than kFaint in some channel, (2) every such pixel of the render has
// a pixel the reference sets within 1 pixel, and (3) every pixel whose 3 x 3 neighbourhood in the
// reference is all one colour (not the background) has within 1 pixel in the render a pixel
// whose nearest palette colour is that one. Antialiasing only touches the edges of shapes, less
// than a pixel deep, so it passes; a shape missing, added, moved by more than a pixel, or in
// another colour fails.

#include "engine/palette.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace test {

inline constexpr int kFaint = 8;

inline int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The palette colour (or the background) nearest to a rendered pixel.
inline QRgb nearestColour(QRgb rgb, QRgb background) {
    QRgb best = background;
    int bestDistance = channelDistance(rgb, best);
    for (int index = 0; index < 16; ++index) {
        const QRgb entry = engine::paletteColour(static_cast<curves::PaletteIndex>(index));
        const int distance = channelDistance(rgb, entry);
        if (distance < bestDistance) {
            best = entry;
            bestDistance = distance;
        }
    }
    return best;
}

// Counts of the three kinds of mismatch, with the first place of each.
struct Comparison {
    int missing = 0;
    int extra = 0;
    int shade = 0;
    int referenceSet = 0;
    QString first;

    bool matches() const { return missing == 0 && extra == 0 && shade == 0 && referenceSet > 0; }
    QString describe() const {
        return QStringLiteral("%1 of %2 pixels missing, %3 extra, %4 off colour; first at %5")
            .arg(missing)
            .arg(referenceSet)
            .arg(extra)
            .arg(shade)
            .arg(first);
    }
};

inline Comparison compareRender(const QImage& referenceImage, const QImage& rendered,
                                QRgb background) {
    Comparison result;
    const QImage reference = referenceImage.convertToFormat(QImage::Format_RGB32);
    const QImage render = rendered.convertToFormat(QImage::Format_RGB32);
    if (render.size() != reference.size()) {
        result.missing = -1;
        result.first = QStringLiteral("size %1 x %2, expected %3 x %4")
                           .arg(render.width())
                           .arg(render.height())
                           .arg(reference.width())
                           .arg(reference.height());
        return result;
    }
    const int width = reference.width();
    const int height = reference.height();
    const auto referenceSet = [&](int x, int y) {
        return channelDistance(reference.pixel(x, y), background) > 0;
    };
    const auto renderSet = [&](int x, int y) {
        return channelDistance(render.pixel(x, y), background) > kFaint;
    };
    const auto near = [&](int x, int y, const std::function<bool(int, int)>& test) {
        for (int j = std::max(0, y - 1); j <= std::min(height - 1, y + 1); ++j) {
            for (int i = std::max(0, x - 1); i <= std::min(width - 1, x + 1); ++i) {
                if (test(i, j)) {
                    return true;
                }
            }
        }
        return false;
    };
    const auto note = [&](int& count, int x, int y) {
        if (count++ == 0 && result.first.isEmpty()) {
            result.first = QStringLiteral("(%1, %2)").arg(x).arg(y);
        }
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Faint reference pixels are an edge's antialiasing: a render may leave them out.
            const bool set = channelDistance(reference.pixel(x, y), background) > kFaint;
            result.referenceSet += set ? 1 : 0;
            if (set && !near(x, y, renderSet)) {
                note(result.missing, x, y);
            }
            if (renderSet(x, y) && !near(x, y, referenceSet)) {
                note(result.extra, x, y);
            }
            const QRgb here = reference.pixel(x, y);
            const bool solid = here != background && !near(x, y, [&](int i, int j) {
                                   return reference.pixel(i, j) != here;
                               });
            if (solid && nearestColour(here, background) == here && !near(x, y, [&](int i, int j) {
                    return nearestColour(render.pixel(i, j), background) == here;
                })) {
                note(result.shade, x, y);
            }
        }
    }
    return result;
}

// Runs a tool to the end; its output when it fails. Only a tool that hangs is stopped.
inline bool run(const QString& program, const QStringList& arguments, const QString& folder,
                QString& output) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A tool that asks something (pdflatex at an error it cannot go past) reads the end of its
    // input and stops, instead of waiting on a pipe no one writes to.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished();
        output = program + QStringLiteral(" did not finish: ") +
                 QString::fromLocal8Bit(process.readAll().right(3000));
        return false;
    }
    output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A PDF's first page rendered at the size given by one of the viewers' engines (all smoothed).
inline QImage renderPdf(const QString& renderer, const QString& pdf, const QSize& size,
                        QString& output) {
    const QString folder = QFileInfo(pdf).absolutePath();
    const QString stem = QFileInfo(pdf).completeBaseName() + QStringLiteral("-") + renderer;
    const QString png = folder + QLatin1Char('/') + stem + QStringLiteral(".png");
    const QString w = QString::number(size.width());
    const QString h = QString::number(size.height());
    bool ok = false;
    if (renderer == QLatin1String("pdftoppm")) {
        ok = run(renderer,
                 {QStringLiteral("-png"), QStringLiteral("-singlefile"),
                  QStringLiteral("-scale-to-x"), w, QStringLiteral("-scale-to-y"), h, pdf, stem},
                 folder, output);
    } else if (renderer == QLatin1String("mutool")) {
        ok = run(renderer,
                 {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-w"), w,
                  QStringLiteral("-h"), h, QStringLiteral("-o"), png, pdf, QStringLiteral("1")},
                 folder, output);
    } else if (renderer == QLatin1String("gs")) {
        ok = run(renderer,
                 {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                  QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=png16m"),
                  QStringLiteral("-dGraphicsAlphaBits=4"), QStringLiteral("-dTextAlphaBits=4"),
                  QStringLiteral("-dFIXEDMEDIA"), QStringLiteral("-dPDFFitPage"),
                  QStringLiteral("-g%1x%2").arg(w, h), QStringLiteral("-sOutputFile=") + png, pdf},
                 folder, output);
    }
    return ok ? QImage(png) : QImage();
}

} // namespace test
