#include "windows/form4.h"

#include "document/plot_document.h"
#include "engine/canvas_widget.h"
#include "engine/messages.h"
#include "engine/numbers.h"
#include "figure/figure_menu.h"
#include "windows/navigation.h"
#include "windows/plot_actions.h"
#include "windows/shared_values.h"

#include <QMenu>

#include <optional>

namespace windows {

namespace {

// A bad plot input is reported and set to "0"; the value is then what the box holds.
double readInput(engine::TextBox& box, const QString& message) {
    // Read at every step of a curve set: the box parses its text only when it changed.
    const std::optional<double> number = box.number();
    if (!number) {
        engine::MsgBox(message);
        box.setText(QStringLiteral("0"));
    }
    return number.value_or(0.0);
}

engine::Label* label(QWidget* parent, const QString& caption, int left, int top, int width,
                     int height) {
    auto* control = new engine::Label(parent, caption);
    engine::placeTwips(*control, left, top, width, height);
    return control;
}

engine::TextBox* input(QWidget* parent, const QString& accessibleName, int left, int top) {
    auto* control = new engine::TextBox(parent, QStringLiteral("0"));
    control->setAccessibleName(accessibleName);
    engine::placeTwips(*control, left, top, 495, 375);
    return control;
}

engine::Button* button(QWidget* parent, const QString& caption, int left, int top) {
    auto* control = new engine::Button(parent, caption);
    engine::placeTwips(*control, left, top, 1695, 615);
    return control;
}

QString plotFull() {
    return QStringLiteral("Il grafico contiene gi\u00e0 %1 insiemi di curve, quanti ne tiene al "
                          "massimo un file: l'insieme non \u00e8 stato tracciato.\n"
                          "Per tracciarne altri salvare la costruzione e cancellare gli ultimi "
                          "dati.")
        .arg(document::kMaxSets);
}

} // namespace

Form4::Form4(Navigation& navigation, SharedValues& values)
    : engine::Form(QStringLiteral("Form4"), 10605, 6780, true), navigation_(navigation),
      values_(values) {
    createCanvas().setAccessibleName(QStringLiteral("Grafico delle curve"));
    plot_ = std::make_unique<figure::RecordingCanvas>(canvas());
    document_ = std::make_unique<document::PlotDocument>(*plot_, values_.Miocolor);
    document_->setProgressWindow(this);
    Frame1 = new engine::Frame(this, QStringLiteral("Per  0  incremento nullo di ALFA"));
    engine::placeTwips(*Frame1, 240, 120, 2775, 1695);
    Label1 = label(Frame1, QStringLiteral("Incremento angolo  t1"), 120, 480, 1695, 375);
    Text1 = input(Frame1, Label1->text(), 1920, 480);
    Label2 = label(Frame1, QStringLiteral("Incremento angolo  t2"), 120, 1200, 1695, 375);
    Text2 = input(Frame1, Label2->text(), 1920, 1200);

    Frame2 = new engine::Frame(this, QStringLiteral("Punto di inizio di AB"));
    engine::placeTwips(*Frame2, 240, 2280, 2775, 2415);
    Label3 = label(Frame2, QStringLiteral("Asse  X"), 120, 360, 1335, 375);
    Text3 = input(Frame2, Label3->text(), 1080, 240);
    Label4 = label(Frame2, QStringLiteral("Asse Y"), 120, 960, 1455, 495);
    Text4 = input(Frame2, Label4->text(), 1080, 840);
    Label5 = label(Frame2,
                   QStringLiteral("OA inizia dall' Origine (0,0).         Per X=0 e Y=0       "
                                  "              AB inizia dal punto A."),
                   120, 1440, 2385, 720);
    Label5->setFont(engine::msSansSerif(9.75));

    // The frames are opaque panels over the plot, as the buttons are: no curve shows through
    // their captions and labels.
    Frame1->setAutoFillBackground(true);
    Frame2->setAutoFillBackground(true);

    Command1 = button(this, QStringLiteral("RIPRENDI i dati"), 3240, 240);
    Command4 = button(this, QStringLiteral("Traccia le linee tra le curve di I\u00b0 livello"),
                      3240, 1320);
    Command2 =
        button(this, QStringLiteral("         Cancella             gli ultimi dati  "), 3240, 2400);
    Command5 = button(this, QStringLiteral("TRACCIA LE CURVE"), 3240, 3480);
    Command3 = button(this, QStringLiteral("ESCI"), 480, 4800);

    setTabOrder(Command3, Command2);
    setTabOrder(Command2, Command1);
    setTabOrder(Command1, Command4);
    setTabOrder(Command4, Text1);
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Text3);
    setTabOrder(Text3, Text4);
    setTabOrder(Text4, Command5);
    Command3->setFocus();

    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form4::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form4::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form4::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form4::Command5_Click);

    // Save, copy and print the figure: a context menu and shortcuts, no control.
    figureMenu_ = new figure::FigureMenu(*this, *plot_);
    player_ = new player::ConstructionPlayer(*this, canvas());
    player_->setColoursOnThePlot([this] { return plot_->figure().colours(); });
    // The sets to choose among: those on the plot since the last clearing.
    player_->setSetsOnThePlot([this] {
        std::vector<player::PlayableSet> sets;
        for (const figure::FigureRecord& record : plot_->figure().records()) {
            if (record.kind == figure::FigureRecord::Kind::CurveSet) {
                sets.push_back({record.set, record.mapping});
            }
        }
        return sets;
    });
    constructionMenu_ = new document::ConstructionMenu(*this, *this, *document_);
    // The menu's entries and the window's shortcuts, all from one table.
    actions_ = new PlotActions(*this, *figureMenu_, *constructionMenu_, *player_, *document_);
    MostraCostruzione = actions_->showConstructionAction();
    connect(document_.get(), &document::PlotDocument::changed, this, &Form4::History_Changed);
    // An opening undone gives back the segment values it replaced, and the entry window shows
    // them, as it shows a file's.
    document_->setSegmentValues(
        [this] {
            return document::SegmentValues{values_.VALa, values_.VALb, values_.VALc, values_.VALd};
        },
        [this](const document::SegmentValues& segments) {
            values_.VALa = segments[0];
            values_.VALb = segments[1];
            values_.VALc = segments[2];
            values_.VALd = segments[3];
            emit segmentValuesOpened();
        });
    figureMenu_->setDocumentName([this] { return document_->file(); });
}

// The document, a member declared after the recording canvas, goes before it.
Form4::~Form4() = default;

void Form4::Form_Activate() {
    curves::setUpPlot(m, values_.Incr, *plot_);
    plotIncr_ = values_.Incr;
    document_->drewAxes();
    CALCOLA();
}

double Form4::LeggiText1() {
    return readInput(*Text1, QStringLiteral("Incremento OA non \u00e8 un numero"));
}
double Form4::LeggiText2() {
    return readInput(*Text2, QStringLiteral("Incremento AB non \u00e8 un numero"));
}
double Form4::LeggiText3() {
    return readInput(*Text3, QStringLiteral("L'Asse X non \u00e8 un numero"));
}
double Form4::LeggiText4() {
    return readInput(*Text4, QStringLiteral("L'Asse Y non \u00e8 un numero"));
}

void Form4::CALCOLA() {
    const document::PlotDocument::Scope step = document_->step(document::StepKind::Drawing);
    // A set would be drawn (the four values are there) beyond what a file keeps: refused before
    // its first dot, so that the plot, the counter and the undo stay as they were.
    if (VALa() && VALb() && VALc() && VALd() && !document_->hasRoomForSet()) {
        engine::MsgBox(plotFull());
        return;
    }
    if (const std::optional<curves::CurveSet> drawn = plot_->CALCOLA(m, *this)) {
        player_->remember(*drawn);
    }
}

void Form4::Command1_Click() {
    navigation_.showForm3();
}

void Form4::Command2_Click() {
    const document::PlotDocument::Scope step = document_->step(document::StepKind::Clearing);
    plot_->clear();
    Form_Activate();
}

void Form4::Command3_Click() {
    navigation_.end();
}

void Form4::Command4_Click() {
    chords_ = true;
    CALCOLA();
    chords_ = false;
}

void Form4::Command5_Click() {
    CALCOLA();
}

void Form4::History_Changed() {
    // The player plays the most recent set still on the plot, where it was drawn.
    if (const figure::FigureRecord* last = plot_->figure().lastCurveSet()) {
        player_->remember(last->set, last->mapping);
    } else {
        player_->forget();
    }
}

curves::SegmentValue Form4::VALa() const {
    return values_.VALa;
}
curves::SegmentValue Form4::VALb() const {
    return values_.VALb;
}
curves::SegmentValue Form4::VALc() const {
    return values_.VALc;
}
curves::SegmentValue Form4::VALd() const {
    return values_.VALd;
}
curves::PaletteIndex Form4::Miocolor() const {
    return values_.Miocolor;
}
void Form4::setMiocolor(curves::PaletteIndex value) {
    values_.Miocolor = value;
}

void Form4::message(const std::string& text) {
    engine::MsgBox(QString::fromStdString(text));
}

document::Construction Form4::construction() const {
    return {{values_.VALa, values_.VALb, values_.VALc, values_.VALd},
            plotIncr_,
            document_->sets(),
            document_->axesMarks()};
}

bool Form4::openConstruction(const document::Construction& construction,
                             const std::function<bool(std::size_t)>& goOn) {
    // The reader takes no more; a construction from elsewhere is held to the same bound.
    if (construction.sets.size() > document::kMaxSets) {
        engine::MsgBox(QStringLiteral("La costruzione ha %1 insiemi di curve: il grafico ne tiene "
                                      "al massimo %2.")
                           .arg(construction.sets.size())
                           .arg(document::kMaxSets));
        return false;
    }
    // What a stopped opening gives back, beyond the document's own.
    const curves::PlotMembers membersBefore = m;
    const double incrBefore = plotIncr_;
    bool stopped = false;
    {
        // One step for undo: the plot as it was comes back whole.
        const document::PlotDocument::Scope step = document_->step(document::StepKind::Opening);
        plot_->clear();
        // The activation's set-up (the scale, this screen's field and the axes), then each set as
        // its run drew it, without the messages the run gave then, and the axes again where an
        // activation drew them.
        const auto setUp = [this] {
            curves::setUpPlot(m, values_.Incr, *plot_);
            plotIncr_ = values_.Incr;
            document_->drewAxes();
        };
        setUp();
        auto axes = construction.axes.begin();
        for (std::size_t i = 0; i <= construction.sets.size(); ++i) {
            for (; axes != construction.axes.end() && *axes == i; ++axes) {
                setUp();
            }
            if (i == construction.sets.size()) {
                break;
            }
            curves::SetReplay inputs(construction.sets[i]);
            if (const std::optional<curves::CurveSet> drawn = plot_->CALCOLA(m, inputs)) {
                player_->remember(*drawn);
            }
            if (goOn && !goOn(i + 1)) {
                stopped = true;
                break;
            }
        }
        if (stopped) {
            // No step: the plot, the counter and the axes as they were.
            document_->abandonStep();
        } else {
            // Within the step, which takes them as its own to undo and redo.
            values_.VALa = construction.segments[0];
            values_.VALb = construction.segments[1];
            values_.VALc = construction.segments[2];
            values_.VALd = construction.segments[3];
            if (!construction.sets.empty()) {
                values_.Miocolor = construction.sets.back().counterAfter();
            }
        }
    }
    if (stopped) {
        m = membersBefore;
        plotIncr_ = incrBefore;
        return false;
    }
    emit segmentValuesOpened();
    return true;
}

} // namespace windows
