#include "player/control_bar.h"

#include "player/laid_out_text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <array>

namespace player {

namespace {

// The position in this array is also the item index in the speed box, so the order here must match
// the order in which the items are added.
constexpr std::array<double, 3> kSpeeds = {0.5, 1.0, 2.0};

// A slider that goes where it is clicked, not a page towards it, so that a click on the groove
// shows that step and the handle can be dragged on from there.
class StepSlider : public QSlider {
public:
    explicit StepSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    // A left press off the handle first moves the value so that the handle's centre lands under
    // the pointer.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            const QRect handle =
                style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
            if (!handle.contains(event->position().toPoint())) {
                const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option,
                                                             QStyle::SC_SliderGroove, this);
                // The handle's left edge can travel only the groove's width less its own. With a
                // groove of 240 and a handle of 20, a click 130 pixels into the groove gives
                // position 120 of 220, which is step 98 of 180. Positions outside the span give
                // the first or the last step.
                const int span = groove.width() - handle.width();
                const int at = event->position().toPoint().x() - groove.x() - handle.width() / 2;
                setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), at, span,
                                                         option.upsideDown));
            }
        }
        // Runs after the move, so the base class finds the handle under the pointer and starts a
        // drag from it.
        QSlider::mousePressEvent(event);
    }
};

// The angle's label: its size is that of the widest angle the bar shows (theta up to 90 degrees
// in half degrees, the sine up to 1 in three decimals), so a new angle at every step neither
// measures its text for the layout nor lays the bar out again.
class AngleLabel : public QLabel {
public:
    explicit AngleLabel(QWidget* parent) : QLabel(parent) {
        setText(ControlBar::angleText(88.5, 0.999));
        hint_ = QLabel::sizeHint();
        leastHint_ = QLabel::minimumSizeHint();
        setMinimumWidth(fontMetrics().horizontalAdvance(text()) + 8);
    }

    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return leastHint_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!texts_.paint(*this)) {
            QLabel::paintEvent(event);
        }
    }

private:
    LaidOutTexts texts_;
    QSize hint_;
    QSize leastHint_;
};

QToolButton* toolButton(QWidget* parent, QStyle::StandardPixmap icon, const QString& name,
                        const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAccessibleName(name);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(false);
    return button;
}

} // namespace

ControlBar::ControlBar(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("Comandi della costruzione"));

    play_ = toolButton(this, QStyle::SP_MediaPause, QStringLiteral("Pausa"),
                       QStringLiteral("Pausa (Spazio)"));
    slider_ = new StepSlider(this);
    slider_->setRange(0, kLastStep);
    slider_->setSingleStep(1);
    slider_->setPageStep(10);
    slider_->setFocusPolicy(Qt::StrongFocus);
    slider_->setAccessibleName(QStringLiteral("Passo della costruzione"));
    slider_->setToolTip(QStringLiteral("Passo: frecce, Pag\u2191 Pag\u2193, Inizio, Fine"));
    slider_->setMinimumWidth(240);
    // As wide as the widest angle text, so the bar does not shift while it plays.
    angle_ = new AngleLabel(this);
    speed_ = new QComboBox(this);
    speed_->setAccessibleName(QStringLiteral("Velocit\u00e0"));
    // A screen reader names a list box by its choice ("1×"); the label beside it says what it is.
    speedLabel_ = new QLabel(QStringLiteral("Velocit\u00e0"), this);
    speedLabel_->setBuddy(speed_);
    speed_->setAccessibleDescription(speed_->accessibleName());
    speed_->setToolTip(speed_->accessibleName());
    speed_->view()->setAccessibleName(speed_->accessibleName());
    speed_->setFocusPolicy(Qt::StrongFocus);
    for (const double factor : kSpeeds) {
        speed_->addItem(QLocale().toString(factor) + QStringLiteral("\u00d7"), factor);
    }
    speed_->setCurrentIndex(1);
    previousSet_ =
        toolButton(this, QStyle::SP_MediaSkipBackward, QStringLiteral("Insieme precedente"),
                   QStringLiteral("Insieme precedente ([, Ctrl+Pag\u2191)"));
    set_ = new QLabel(this);
    // As wide as the widest count, so the bar does not shift from set to set.
    set_->setMinimumWidth(
        set_->fontMetrics().horizontalAdvance(QStringLiteral("Insieme 888 di 888")));
    set_->setAlignment(Qt::AlignCenter);
    nextSet_ = toolButton(this, QStyle::SP_MediaSkipForward, QStringLiteral("Insieme successivo"),
                          QStringLiteral("Insieme successivo (], Ctrl+Pag\u2193)"));
    close_ = toolButton(this, QStyle::SP_TitleBarCloseButton,
                        QStringLiteral("Chiudi la costruzione"), QStringLiteral("Chiudi (Esc)"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(play_);
    layout->addWidget(slider_, 1);
    layout->addWidget(angle_);
    layout->addWidget(previousSet_);
    layout->addWidget(set_);
    layout->addWidget(nextSet_);
    layout->addWidget(speedLabel_);
    layout->addWidget(speed_);
    layout->addWidget(close_);

    setTabOrder(play_, slider_);
    setTabOrder(slider_, previousSet_);
    setTabOrder(previousSet_, nextSet_);
    setTabOrder(nextSet_, speed_);
    setTabOrder(speed_, close_);

    connect(play_, &QToolButton::clicked, this, &ControlBar::playPressed);
    connect(close_, &QToolButton::clicked, this, &ControlBar::closePressed);
    connect(previousSet_, &QToolButton::clicked, this, &ControlBar::previousSetPressed);
    connect(nextSet_, &QToolButton::clicked, this, &ControlBar::nextSetPressed);
    connect(slider_, &QSlider::valueChanged, this, &ControlBar::stepChosen);
    connect(speed_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            emit speedChosen(kSpeeds[static_cast<std::size_t>(index)]);
        }
    });
    showStep(0, 0.0, 0.0);
    showSet(1, 1);
}

void ControlBar::showSet(int number, int count) {
    set_->setText(QStringLiteral("Insieme %1 di %2").arg(number).arg(count));
    previousSet_->setEnabled(number > 1);
    nextSet_->setEnabled(number < count);
}

// The angle has up to four significant digits without trailing zeros, the sine a fixed three
// decimals: 36 and 0.5878 give "36" and "0.588" with a decimal point.
QString ControlBar::angleText(double theta, double sine) {
    const QLocale locale;
    return QStringLiteral("\u03b8 = %1\u00b0, sin \u03b8 = %2")
        .arg(locale.toString(theta, 'g', 4), locale.toString(sine, 'f', 3));
}

void ControlBar::showStep(int step, double theta, double sine) {
    // Without the blocker, setValue would emit stepChosen, and a step shown by the player would
    // come back as if the user had picked it.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(step);
    angle_->setText(angleText(theta, sine));
}

void ControlBar::showPlaying(bool playing) {
    play_->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    play_->setAccessibleName(playing ? QStringLiteral("Pausa") : QStringLiteral("Riproduci"));
    // Built from the accessible name, so the name has to be set first.
    play_->setToolTip(play_->accessibleName() + QStringLiteral(" (Spazio)"));
}

void ControlBar::paintEvent(QPaintEvent* event) {
    // The frame lies along the edges; what a step repaints (the slider, the angle) lies inside
    // the layout's margins, clear of the frame's pen even where a pixel is split by the scale.
    const int clear = frameWidth() + 2;
    if (rect().adjusted(clear, clear, -clear, -clear).contains(event->region().boundingRect())) {
        return;
    }
    QFrame::paintEvent(event);
}

int ControlBar::step() const {
    return slider_->value();
}

double ControlBar::speed() const {
    return speed_->currentData().toDouble();
}

} // namespace player
