#pragma once

#include <QString>

namespace figure {

// Which part of the plot leaves the program: the drawing's own box (what was drawn since the last
// clearing, with the origin and a margin) or the whole client area.
enum class ExportArea { Drawing, Whole };

// What lies under the figure: white, nothing (PNG, SVG and TikZ; PDF and print are white), or
// the plot window's own colour.
enum class ExportBackground { White, Transparent, Screen };

// How the figure is written, as chosen in the export dialog.
struct ExportOptions {
    ExportArea area = ExportArea::Drawing;
    ExportBackground background = ExportBackground::White;
    // Vectors (PDF, SVG, TikZ, print): one unit of the figure's own coordinates is cmPerUnit
    // centimetres; or, when cmPerUnit is 0, the whole figure is widthCm wide; both 0: a screen
    // pixel to 0.75 pt (print: fitted to the page).
    double cmPerUnit = 0.0;
    double widthCm = 0.0;
    // PNG: drawn at pngScale times the screen's pixels (1, 2, 4), or pngWidth pixels wide when
    // above 0; the resolution is written in the file.
    double pngScale = 1.0;
    int pngWidth = 0;
    // A caption under the figure: the values of the curve sets as offered, or, when typed, the
    // teacher's own text (one or more lines).
    bool caption = false;
    bool captionTyped = false;
    QString captionText;
    // O, A and B (and S) of the first set named on the figure.
    bool pointNames = false;
    // Print: fitted to the printable area, or at the size chosen above.
    bool fitToPage = true;
};

} // namespace figure
