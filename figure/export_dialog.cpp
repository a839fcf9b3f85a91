/*
 * Shows the choices for exporting or printing a figure, with a preview and the size that results.
 * The constructor fills the controls from an ExportOptions and connects them to refresh(), which
 * reads them back through options(), tests them with problem() and updates the size line, the OK
 * button and the preview. The controls themselves hold the choices. Those that serve one purpose
 * only, the PNG's size or fitting to the page, stay null for the other, so the methods test them
 * before use. Sizes are worked out from the snapshot's pixels and its pixels per unit, not from
 * the figure's records.
 */
#include "figure/export_dialog.h"

#include "engine/messages.h"
#include "figure/caption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace figure {

namespace {

// A screen pixel (at a ratio of 1) is 0.75 pt in the vector formats when no size is chosen.
constexpr double kCmPerScreenPixel = 0.75 / 72.0 * 2.54;

// A unit of the figure's coordinates, as the teacher knows it.
QString unitMeaning() {
    return QStringLiteral("Un'unit\u00e0 \u00e8 quella delle lunghezze dei segmenti scritte nella "
                          "finestra dei dati.");
}

// PDF's largest page, in centimetres.
constexpr double kMaxSideCm = kLargestPagePoints / 72.0 * 2.54;

// The preview's box, in logical pixels.
constexpr QSize kPreviewBox(320, 220);

// In the order of the background combo's entries, since its index is used directly as the index
// here.
constexpr std::array<ExportBackground, 3> kBackgrounds = {
    ExportBackground::White, ExportBackground::Transparent, ExportBackground::Screen};
// In the order of the first three PNG entries; the fourth, PngWidth, is an index of 3 and has no
// scale.
constexpr std::array<double, 3> kPngScales = {1.0, 2.0, 4.0};

// The size choices' entries, in their combo boxes' order.
enum VectorSize { AsShown, PerUnit, Width };
enum PngSize { Scale1, Scale2, Scale4, PngWidth };

// A fixed number of decimals, for measured sizes: with 1 decimal, 15 is written with its zero.
QString number(double value, int decimals) {
    return QLocale().toString(value, 'f', decimals);
}

QComboBox* combo(QWidget* parent, const QString& name, const QStringList& entries) {
    auto* box = new QComboBox(parent);
    box->addItems(entries);
    box->setAccessibleName(name);
    return box;
}

// A bound as people write it: "0,001", "100", "16.384".
QString bound(double value) {
    // The 'g' format drops trailing zeros, so a bound of 100 stays "100" while 0.001 keeps its
    // three decimals.
    return QLocale().toString(value, 'g', 10);
}

// Why a size box's text is no size, or empty: a box holds its last good value while its text is
// one it cannot take ("0", nothing), so the text is what the user sees and means.
template <typename Box> QString badText(const Box* box) {
    // A box hidden by another size choice is not judged. isVisibleTo is used because refresh()
    // already runs in the constructor, when the window is not yet shown and isVisible would be
    // false for each box.
    if (box == nullptr || !box->isVisibleTo(box->window()) || box->hasAcceptableInput()) {
        return {};
    }
    return QStringLiteral("\u00ab%1\u00bb non va come %2: scrivere un numero da %3 a %4.")
        .arg(box->cleanText().trimmed(), box->accessibleName().toLower(), bound(box->minimum()),
             bound(box->maximum()));
}

} // namespace

// Each control gets its starting value before its signal is connected. refresh() touches widgets
// down to the OK button, so a signal sent while the form is still being built would reach pointers
// not yet set.
ExportDialog::ExportDialog(const ExportSnapshot& figure, Purpose purpose,
                           const ExportOptions& options, QWidget* parent)
    : QDialog(parent), figure_(figure), purpose_(purpose) {
    const bool print = purpose == Purpose::Print;
    setWindowTitle(print ? QStringLiteral("Opzioni di stampa") : QStringLiteral("Esporta figura"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    form_ = new QFormLayout;
    top->addLayout(form_);

    area_ = combo(this, QStringLiteral("Area"),
                  {QStringLiteral("Solo il disegno"), QStringLiteral("Tutto il grafico")});
    area_->setCurrentIndex(options.area == ExportArea::Whole ? 1 : 0);
    form_->addRow(QStringLiteral("&Area:"), area_);

    background_ = combo(this, QStringLiteral("Sfondo"),
                        {QStringLiteral("Bianco"), QStringLiteral("Trasparente"),
                         QStringLiteral("Come sullo schermo")});
    background_->setItemData(1, QStringLiteral("Per PNG, SVG e TikZ: un PDF ha lo sfondo bianco"),
                             Qt::ToolTipRole);
    // The position in kBackgrounds is also the entry's index in the combo.
    const auto backgroundIndex =
        static_cast<int>(std::find(kBackgrounds.begin(), kBackgrounds.end(), options.background) -
                         kBackgrounds.begin());
    background_->setCurrentIndex(backgroundIndex);
    if (print) {
        // Paper is white: a clear background prints as a white one.
        if (auto* model = qobject_cast<QStandardItemModel*>(background_->model())) {
            // The entry is disabled rather than removed, so the indexes still match kBackgrounds.
            model->item(1)->setEnabled(false);
        }
        if (options.background == ExportBackground::Transparent) {
            background_->setCurrentIndex(0);
        }
    }
    form_->addRow(QStringLiteral("&Sfondo:"), background_);

    auto* vectorRow = new QHBoxLayout;
    vectorSize_ = combo(this,
                        print ? QStringLiteral("Dimensione")
                              : QStringLiteral("Dimensione di PDF, SVG e TikZ"),
                        {QStringLiteral("come sullo schermo"), QStringLiteral("cm per unit\u00e0"),
                         QStringLiteral("larghezza in cm")});
    cmPerUnit_ = new QDoubleSpinBox(this);
    cmPerUnit_->setAccessibleName(QStringLiteral("Centimetri per unit\u00e0"));
    // The decimals come before the range because the box rounds its bounds to them: at Qt's
    // default of two, a lower bound of 0.001 would become 0.
    cmPerUnit_->setDecimals(3);
    cmPerUnit_->setRange(0.001, 100.0);
    cmPerUnit_->setSingleStep(0.01);
    cmPerUnit_->setSuffix(QStringLiteral(" cm"));
    // Zero means that this size was not chosen. The box then waits with 0.05, a value that can be
    // used as soon as the user turns to it.
    cmPerUnit_->setValue(options.cmPerUnit > 0.0 ? options.cmPerUnit : 0.05);
    cmPerUnit_->setToolTip(unitMeaning());
    widthCm_ = new QDoubleSpinBox(this);
    widthCm_->setAccessibleName(QStringLiteral("Larghezza in centimetri"));
    widthCm_->setDecimals(1);
    widthCm_->setRange(kMinSideCm, kMaxSideCm);
    widthCm_->setSingleStep(1.0);
    widthCm_->setSuffix(QStringLiteral(" cm"));
    widthCm_->setValue(options.widthCm > 0.0 ? options.widthCm : 15.0);
    // If both sizes are set, centimetres per unit win over the width, the same precedence as in
    // figureCm().
    vectorSize_->setCurrentIndex(options.cmPerUnit > 0.0 ? PerUnit
                                 : options.widthCm > 0.0 ? Width
                                                         : AsShown);
    vectorRow->addWidget(vectorSize_);
    vectorRow->addWidget(cmPerUnit_);
    vectorRow->addWidget(widthCm_);
    auto* vectorLabel = new QLabel(print ? QStringLiteral("&Dimensione:")
                                         : QStringLiteral("&Dimensione PDF, SVG, TikZ:"),
                                   this);
    // The row is a layout and not a single widget, so the label's shortcut letter needs to be told
    // which control to go to.
    vectorLabel->setBuddy(vectorSize_);
    if (print) {
        // Fitting is a choice of its own: a size chosen above prints at that size.
        fitToPage_ = new QCheckBox(QStringLiteral("Adatta alla &pagina"), this);
        fitToPage_->setAccessibleName(QStringLiteral("Adatta alla pagina"));
        fitToPage_->setChecked(options.fitToPage);
        form_->addRow(fitToPage_);
        connect(fitToPage_, &QCheckBox::toggled, this, &ExportDialog::refresh);
    }
    form_->addRow(vectorLabel, vectorRow);
    unit_ = new QLabel(this);
    unit_->setWordWrap(true);
    form_->addRow(unit_);

    if (!print) {
        auto* pngRow = new QHBoxLayout;
        pngSize_ = combo(this, QStringLiteral("Dimensione del PNG"),
                         {QStringLiteral("1\u00d7"), QStringLiteral("2\u00d7"),
                          QStringLiteral("4\u00d7"), QStringLiteral("larghezza in pixel")});
        pngWidth_ = new QSpinBox(this);
        pngWidth_->setAccessibleName(QStringLiteral("Larghezza in pixel"));
        pngWidth_->setRange(16, kLargestPngSide);
        pngWidth_->setSingleStep(100);
        pngWidth_->setSuffix(QStringLiteral(" pixel"));
        // A saved width is brought into the box's range; without one the box waits at 2400.
        pngWidth_->setValue(options.pngWidth > 0 ? std::clamp(options.pngWidth, 16, kLargestPngSide)
                                                 : 2400);
        if (options.pngWidth > 0) {
            pngSize_->setCurrentIndex(PngWidth);
        } else {
            // Comparing doubles exactly is enough for 1, 2 and 4, which have exact values. A scale
            // not in the list, such as 3, shows as 1×.
            const auto scale = std::find(kPngScales.begin(), kPngScales.end(), options.pngScale);
            pngSize_->setCurrentIndex(
                scale == kPngScales.end() ? Scale1 : static_cast<int>(scale - kPngScales.begin()));
        }
        pngRow->addWidget(pngSize_);
        pngRow->addWidget(pngWidth_);
        auto* pngLabel = new QLabel(QStringLiteral("Dimensione &PNG:"), this);
        pngLabel->setBuddy(pngSize_);
        form_->addRow(pngLabel, pngRow);
    }

    caption_ = new QCheckBox(QStringLiteral("Didas&calia"), this);
    caption_->setAccessibleName(QStringLiteral("Didascalia"));
    caption_->setToolTip(QStringLiteral("Un testo sotto la figura: i valori delle serie di curve, "
                                        "da cambiare a piacere"));
    caption_->setChecked(options.caption);
    form_->addRow(caption_);
    captionText_ = new QPlainTextEdit(this);
    captionText_->setAccessibleName(QStringLiteral("Testo della didascalia"));
    // Tab moves on to the next control, as in the rest of the form, and does not enter a tab
    // character.
    captionText_->setTabChangesFocus(true);
    // A text that the user typed earlier comes back; otherwise the box starts with the caption
    // offered for this figure.
    captionText_->setPlainText(options.captionTyped ? options.captionText : figure.offeredCaption);
    // Room for four lines of text, plus the frame on both sides and a small margin.
    captionText_->setFixedHeight(captionText_->fontMetrics().lineSpacing() * 4 +
                                 2 * captionText_->frameWidth() + 8);
    form_->addRow(captionText_);
    connect(caption_, &QCheckBox::toggled, this, &ExportDialog::refresh);
    pointNames_ = new QCheckBox(QStringLiteral("&Nomi dei punti"), this);
    pointNames_->setAccessibleName(QStringLiteral("Nomi dei punti"));
    pointNames_->setToolTip(QStringLiteral("O, A e B (e S) della prima serie sulla figura"));
    pointNames_->setChecked(options.pointNames);
    form_->addRow(pointNames_);
    connect(captionText_, &QPlainTextEdit::textChanged, this, &ExportDialog::refresh);

    picture_ = new QLabel(this);
    picture_->setAccessibleName(QStringLiteral("Anteprima"));
    // A fixed size keeps the dialog from changing shape when the chosen area has other
    // proportions.
    picture_->setFixedSize(kPreviewBox);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::StyledPanel);
    top->addWidget(picture_, 0, Qt::AlignTop);

    result_ = new QLabel(this);
    result_->setAccessibleName(QStringLiteral("Dimensione della figura"));
    result_->setWordWrap(true);
    // Selectable by keyboard as well, so the size line can take the focus and be copied.
    result_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    layout->addWidget(result_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annulla"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExportDialog::reject);
    layout->addWidget(buttons);

    // The PNG combo is null when printing, hence the test.
    for (QComboBox* box : {area_, background_, vectorSize_, pngSize_}) {
        if (box != nullptr) {
            connect(box, &QComboBox::currentIndexChanged, this, &ExportDialog::refresh);
        }
    }
    for (QAbstractSpinBox* box :
         {static_cast<QAbstractSpinBox*>(cmPerUnit_), static_cast<QAbstractSpinBox*>(widthCm_),
          static_cast<QAbstractSpinBox*>(pngWidth_)}) {
        if (box != nullptr) {
            // The text, not the value: the box's own signals wait for a text it can take.
            connect(box->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
                    &ExportDialog::refresh);
            // A step by the arrows or the keys sets the text with the line's signals blocked.
            if (auto* real = qobject_cast<QDoubleSpinBox*>(box)) {
                connect(real, &QDoubleSpinBox::valueChanged, this, &ExportDialog::refresh);
            } else if (auto* whole = qobject_cast<QSpinBox*>(box)) {
                connect(whole, &QSpinBox::valueChanged, this, &ExportDialog::refresh);
            }
            // The filter stops Enter in a box whose text is not acceptable; see eventFilter().
            box->installEventFilter(this);
        }
    }
    // Enter takes the choices as they are, whatever a style makes of Enter on a combo box (some
    // open its list).
    ok_->setFocus();
    // Runs last, when the widgets it reads and sets exist, to give the dialog its first state.
    refresh();
}

// Reads the choices back from the controls. At most one of cmPerUnit and widthCm is set, and what
// was not chosen keeps the default of ExportOptions. A spin box gives its last good value even
// while its text is bad, so problem() looks at the texts before it relies on this.
ExportOptions ExportDialog::options() const {
    ExportOptions options;
    options.area = area_->currentIndex() == 1 ? ExportArea::Whole : ExportArea::Drawing;
    // A combo without a selection has index -1, which would become a huge index once cast; it is
    // read as the first entry.
    options.background =
        kBackgrounds[static_cast<std::size_t>(std::max(0, background_->currentIndex()))];
    if (vectorSize_->currentIndex() == PerUnit) {
        options.cmPerUnit = cmPerUnit_->value();
    } else if (vectorSize_->currentIndex() == Width) {
        options.widthCm = widthCm_->value();
    }
    if (pngSize_ != nullptr) {
        if (pngSize_->currentIndex() == PngWidth) {
            options.pngWidth = pngWidth_->value();
        } else {
            options.pngScale =
                kPngScales[static_cast<std::size_t>(std::clamp(pngSize_->currentIndex(), 0, 2))];
        }
    }
    options.caption = caption_->isChecked();
    options.pointNames = pointNames_->isChecked();
    // The text is handed back even with the caption switched off, so that it is there if the
    // caption is switched on again.
    options.captionText = captionText_->toPlainText();
    // Decided by comparison, not by whether a key was pressed: a text changed and then put back as
    // offered counts as not typed.
    options.captionTyped = options.captionText != figure_.offeredCaption;
    if (fitToPage_ != nullptr) {
        options.fitToPage = fitToPage_->isChecked();
    }
    return options;
}

// The area to export, in the snapshot's device pixels. The drawing is cut to the picture's bounds,
// and if nothing of it is left the whole picture is taken.
QRect ExportDialog::areaRect() const {
    const QRect whole = figure_.pixels.rect();
    const QRect drawing = figure_.drawing.intersected(whole);
    return area_->currentIndex() == 1 || drawing.isEmpty() ? whole : drawing;
}

// Returns the first reason why the choices cannot be used, or an empty string. The texts come
// first, since the sizes tested after them are worked out from the boxes' values and would say
// nothing about a text that was refused.
QString ExportDialog::problem() const {
    for (const QString& bad : {badText(cmPerUnit_), badText(widthCm_), badText(pngWidth_)}) {
        if (!bad.isEmpty()) {
            return bad;
        }
    }
    const ExportOptions chosen = options();
    const QRect area = areaRect();
    // The size as shown on the screen is not held to the limits. A default QSizeF has sides of -1,
    // so the test below passes over it.
    const QSizeF cm = chosen.cmPerUnit > 0.0 || chosen.widthCm > 0.0 ? figureCm() : QSizeF();
    const double widthCm = cm.width();
    const double heightCm = cm.height();
    // The typed width is already within its range, but the height that follows from it may not be:
    // a very flat area 15 cm wide can still fall below the shortest side.
    if ((widthCm > 0.0 || heightCm > 0.0) &&
        (std::max(widthCm, heightCm) > kMaxSideCm || std::min(widthCm, heightCm) < kMinSideCm)) {
        return QStringLiteral("La figura sarebbe di %1 \u00d7 %2 cm: ogni lato deve misurare da "
                              "%3 a %4 cm.")
            .arg(number(widthCm, 1), number(heightCm, 1), bound(kMinSideCm), bound(kMaxSideCm));
    }
    if (pngSize_ != nullptr) {
        // Doubles keep the product of the two sides, tested against the pixel limit below, from
        // overflowing an int.
        const double width =
            chosen.pngWidth > 0 ? chosen.pngWidth : std::round(area.width() * chosen.pngScale);
        // The height follows the area's proportions: a width of 2400 for an area of 800 × 600
        // gives 2400 × 600 / 800 = 1800. The max avoids a division by zero.
        const double height = chosen.pngWidth > 0
                                  ? std::round(chosen.pngWidth * area.height() /
                                               static_cast<double>(std::max(1, area.width())))
                                  : std::round(area.height() * chosen.pngScale);
        // The last test catches a flat area: 2000 × 1 at a width of 16 would round to a height of
        // 0.
        if (std::max(width, height) > kLargestPngSide || width * height > kLargestPngPixels ||
            std::min(width, height) < 1.0) {
            return QStringLiteral("L'immagine PNG sarebbe di %1 \u00d7 %2 pixel: al massimo %3 "
                                  "pixel per lato e %4 milioni di pixel in tutto.")
                .arg(number(width, 0), number(height, 0), bound(kLargestPngSide),
                     bound(kLargestPngPixels / 1e6));
        }
    }
    return {};
}

// The figure's size without its caption. With 600 × 400 pixels at 2 pixels a unit, the area is 300
// × 200 units: 0.05 cm a unit makes it 15 × 10 cm, and a width of 15 cm gives the same height, 15
// × 200 / 300.
QSizeF ExportDialog::figureCm() const {
    const ExportOptions chosen = options();
    const QRect area = areaRect();
    // Across and down are converted apart, since the two axes can have different scales; the
    // proportions then come from units and not from pixels.
    const double unitsAcross = area.width() / figure_.pixelsPerUnitX;
    const double unitsDown = area.height() / figure_.pixelsPerUnitY;
    if (chosen.cmPerUnit > 0.0) {
        return {unitsAcross * chosen.cmPerUnit, unitsDown * chosen.cmPerUnit};
    }
    if (chosen.widthCm > 0.0 && unitsAcross > 0.0) {
        return {chosen.widthCm, chosen.widthCm * unitsDown / unitsAcross};
    }
    const double dpr = figure_.pixels.devicePixelRatio();
    // As shown, device pixels are first brought back to a ratio of 1: 800 pixels at a ratio of 2
    // count as 400, about 10.6 cm.
    return {area.width() / dpr * kCmPerScreenPixel, area.height() / dpr * kCmPerScreenPixel};
}

double ExportDialog::captionPoints() const {
    if (!caption_->isChecked()) {
        return 0.0;
    }
    // Only the number of lines matters for the height, so the list of the figure's own caption
    // lines is left empty.
    return captionHeight(typedCaption(captionText_->toPlainText(), {}).size());
}

QString ExportDialog::sizeText() const {
    const ExportOptions chosen = options();
    const QRect area = areaRect();
    // The stated size is the whole page written or printed, the caption included.
    const QSizeF figure = figureCm();
    const double caption = captionPoints();
    const QString vector =
        QStringLiteral("%1 \u00d7 %2 cm")
            .arg(number(figure.width(), 1), number(figure.height() + caption / 72.0 * 2.54, 1));
    if (purpose_ == Purpose::Print) {
        return chosen.fitToPage ? QStringLiteral("Stampa: adattata alla pagina")
                                : QStringLiteral("Stampa: ") + vector;
    }
    const int width = chosen.pngWidth > 0
                          ? chosen.pngWidth
                          : static_cast<int>(std::lround(area.width() * chosen.pngScale));
    const int figureHeight =
        chosen.pngWidth > 0
            ? static_cast<int>(std::lround(chosen.pngWidth * area.height() /
                                           static_cast<double>(std::max(1, area.width()))))
            : static_cast<int>(std::lround(area.height() * chosen.pngScale));
    // The caption at the PNG's pixels a point of the vectors' page, down.
    const double pixelsPerPoint = figureHeight / std::max(figure.height() / 2.54 * 72.0, 1e-9);
    const int height = figureHeight + static_cast<int>(std::lround(caption * pixelsPerPoint));
    return QStringLiteral("PDF, SVG, TikZ: %1; PNG: %2 \u00d7 %3 pixel")
        .arg(vector, number(width, 0), number(height, 0));
}

// Brings the whole dialog in line with the controls. It works from their current state and not
// from the signal that came, so being called twice for one change does no harm. Visibility is set
// first because problem() skips the boxes that are hidden.
void ExportDialog::refresh() {
    cmPerUnit_->setVisible(vectorSize_->currentIndex() == PerUnit);
    widthCm_->setVisible(vectorSize_->currentIndex() == Width);
    // Fitting to the page makes the chosen size irrelevant, so its controls are greyed. Without
    // the check box, in an export, they stay enabled.
    const bool sized = fitToPage_ == nullptr || !fitToPage_->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(vectorSize_), static_cast<QWidget*>(cmPerUnit_),
                             static_cast<QWidget*>(widthCm_)}) {
        control->setEnabled(sized);
    }
    if (pngSize_ != nullptr) {
        pngWidth_->setVisible(pngSize_->currentIndex() == PngWidth);
    }
    captionText_->setEnabled(caption_->isChecked());
    // What a unit is, and what it makes of the segment the teacher typed.
    const bool perUnit = sized && vectorSize_->currentIndex() == PerUnit;
    unit_->setVisible(perUnit);
    if (perUnit) {
        QString text = unitMeaning();
        // The example needs a known segment and a number that can be used: an OA of 30 at 0.05 cm
        // a unit measures 1.5 cm.
        if (figure_.segmentOA > 0.0 && cmPerUnit_->hasAcceptableInput()) {
            text += QStringLiteral(" OA, lungo %1, misura %2 cm.")
                        .arg(bound(figure_.segmentOA),
                             number(figure_.segmentOA * cmPerUnit_->value(), 1));
        }
        unit_->setText(text);
    }
    const QString why = problem();
    // The same line carries either the size or the reason why there is none, and OK follows it.
    result_->setText(why.isEmpty() ? sizeText() : why);
    ok_->setEnabled(why.isEmpty());
    // The size line is read out with each control that changes it, and with OK.
    result_->setAccessibleDescription(result_->text());
    for (QWidget* control : {static_cast<QWidget*>(vectorSize_), static_cast<QWidget*>(cmPerUnit_),
                             static_cast<QWidget*>(widthCm_), static_cast<QWidget*>(pngSize_),
                             static_cast<QWidget*>(pngWidth_), static_cast<QWidget*>(ok_)}) {
        if (control != nullptr) {
            control->setAccessibleDescription(result_->text());
        }
    }

    // The plot's own pixels over the chosen area, the background in the chosen colour: what a
    // PNG at 1x holds, scaled into the box. The sizes do not change it.
    const ExportBackground background = options().background;
    const QRect area = areaRect();
    // Typing a size calls this method at each key, so the preview is made again only when the area
    // or the background differs from the last one drawn.
    if (!preview_.isNull() && area == previewArea_ && background == previewBackground_) {
        return;
    }
    previewArea_ = area;
    previewBackground_ = background;
    // ARGB32 gives each pixel a known 32-bit layout, which the colour replacement below compares
    // as whole numbers.
    QImage image = figure_.pixels.copy(area).convertToFormat(QImage::Format_ARGB32);
    // From here on the sizes are plain pixels, whatever the ratio of the screen the snapshot came
    // from.
    image.setDevicePixelRatio(1.0);
    if (background != ExportBackground::Screen) {
        // The converted pixels of an opaque picture have full alpha, so the colour sought must
        // have it too or nothing would match.
        const QRgb screen = figure_.screenBackground | 0xff000000U;
        const QRgb under = background == ExportBackground::White ? 0xffffffffU : 0x00000000U;
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Only exact matches change. Pixels at the edge of a smoothed line, already blended
            // with the screen's colour, keep it.
            std::replace(row, row + image.width(), screen, under);
        }
    }
    const qreal ratio = devicePixelRatioF();
    // Four pixels less each way leave room for the label's frame. At a ratio of 2, 316 × 216
    // becomes 632 × 432 device pixels.
    const QSize box = (QSizeF(kPreviewBox - QSize(4, 4)) * ratio).toSize();
    // An empty area still gives a picture of one pixel, so that the painter below has something to
    // paint on.
    QImage shown = image.isNull() ? QImage(QSize(1, 1), QImage::Format_ARGB32_Premultiplied)
                                  : QImage(image.size().scaled(box, Qt::KeepAspectRatio),
                                           QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the white also serves as the light squares under a
    // transparent figure.
    shown.fill(Qt::white);
    {
        // The block ends the painter before the picture is changed and copied.
        QPainter painter(&shown);
        if (background == ExportBackground::Transparent) {
            // The usual checks under what is clear.
            const int check = std::max(1, static_cast<int>(std::lround(6 * ratio)));
            for (int y = 0; y < shown.height(); y += check) {
                for (int x = 0; x < shown.width(); x += check) {
                    // With squares of 6 pixels, the one at (6, 0) has the sum 1 and is grey, while
                    // those at (0, 0) and (6, 6) have even sums and stay white.
                    if ((x / check + y / check) % 2 != 0) {
                        painter.fillRect(QRect(x, y, check, check), QColor(0xcc, 0xcc, 0xcc));
                    }
                }
            }
        }
        if (!image.isNull()) {
            // The proportions were already kept when the size of the target was chosen, so they
            // can be ignored here.
            painter.drawImage(
                0, 0, image.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }
    // Set after the painting, which counts in device pixels. The label then shows 632 pixels at a
    // ratio of 2 as 316 logical ones.
    shown.setDevicePixelRatio(ratio);
    preview_ = shown;
    picture_->setPixmap(QPixmap::fromImage(shown));
}

// Swallows Enter in a spin box whose text is no valid number. Left alone, the box would put its
// last good value back and Enter could go on to the dialog's OK, taking a size that the user had
// not written. Other keys and other widgets go to the base class.
bool ExportDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* box = qobject_cast<QAbstractSpinBox*>(watched);
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && box != nullptr &&
            !box->hasAcceptableInput()) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The test is made again because accept() can be reached by other ways than the OK button, which
// is disabled while there is a problem. The dialog then stays open with its choices as they are.
void ExportDialog::accept() {
    const QString why = problem();
    if (!why.isEmpty()) {
        engine::MsgBox(why);
        return;
    }
    QDialog::accept();
}

} // namespace figure
