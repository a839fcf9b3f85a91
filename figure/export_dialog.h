#pragma once

#include "figure/export_options.h"
#include "figure/layout.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace figure {

// What the export dialog shows of the figure: the plot's client area as the canvas shows it (in
// device pixels, with their ratio), the colour of its background there, the drawing's box among
// those pixels, and how many device pixels a unit of the figure's coordinates takes across and
// down.
struct ExportSnapshot {
    QImage pixels;
    QRgb screenBackground = 0;
    QRect drawing;
    double pixelsPerUnitX = 1.0;
    double pixelsPerUnitY = 1.0;
    // The caption offered: the values of the distinct sets on the plot, a line each.
    QString offeredCaption;
    // The length of OA as typed in the entry window, in the figure's units (0: no set).
    double segmentOA = 0.0;
};

// The narrowest side of a vector figure the dialog lets out; the largest sizes are the writers'
// (figure/layout.h).
inline constexpr double kMinSideCm = 0.1;

// The choices of an export, before the file dialog or the print dialog: area, background, size
// and caption, with a small preview of the figure at the chosen area and background.
class ExportDialog : public QDialog {
    Q_OBJECT

public:
    enum class Purpose { File, Print };

    ExportDialog(const ExportSnapshot& figure, Purpose purpose, const ExportOptions& options,
                 QWidget* parent);

    ExportOptions options() const;
    // Why the choices cannot be written (a sentence for the user), or empty when they can.
    QString problem() const;
    // The preview as it is shown now.
    QImage preview() const { return preview_; }

    // Refuses, with the program's message, choices that cannot be written.
    void accept() override;

protected:
    // Enter in a size box holding a text it cannot take neither takes its old value back nor
    // exports: the text stays to be mended, the reason shown under it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    QRect areaRect() const;
    QString sizeText() const;
    // The figure's size in centimetres with the choices, its caption left out; empty when it has
    // none of its own (fitted to the page).
    QSizeF figureCm() const;
    // The caption's height in points with the choices.
    double captionPoints() const;

    ExportSnapshot figure_;
    Purpose purpose_;
    QFormLayout* form_;
    QComboBox* area_;
    QComboBox* background_;
    QComboBox* vectorSize_;
    QDoubleSpinBox* cmPerUnit_;
    QDoubleSpinBox* widthCm_;
    QComboBox* pngSize_ = nullptr;
    QSpinBox* pngWidth_ = nullptr;
    QCheckBox* fitToPage_ = nullptr;
    QLabel* unit_;
    QCheckBox* caption_;
    QPlainTextEdit* captionText_;
    QCheckBox* pointNames_;
    QLabel* result_;
    QPushButton* ok_;
    QLabel* picture_;
    QImage preview_;
    QRect previewArea_;
    ExportBackground previewBackground_ = ExportBackground::White;
};

} // namespace figure
