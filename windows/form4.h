#pragma once

#include "curves/calcola.h"
#include "document/construction_menu.h"
#include "document/figure_records.h"
#include "document/plot_document.h"
#include "engine/controls.h"
#include "engine/form.h"
#include "player/construction_player.h"

#include <QAction>

#include <memory>

namespace engine {
class CanvasWidget;
} // namespace engine

namespace figure {
class FigureMenu;
} // namespace figure

namespace windows {

class Navigation;
struct SharedValues;
class PlotActions;

// The plot: axes and curve sets accumulating on a retained canvas, the four plot inputs and the
// drawing buttons.
class Form4 : public engine::Form, private curves::PlotHost, private document::ConstructionPlot {
    Q_OBJECT

public:
    Form4(Navigation& navigation, SharedValues& values);
    ~Form4() override;

    engine::Frame* Frame1;
    engine::Label* Label1;
    engine::TextBox* Text1; // V1e, angle increment t1
    engine::Label* Label2;
    engine::TextBox* Text2; // V2e, angle increment t2
    engine::Frame* Frame2;
    engine::Label* Label3;
    engine::TextBox* Text3; // PX
    engine::Label* Label4;
    engine::TextBox* Text4; // PY
    engine::Label* Label5;
    engine::Button* Command1; // "RIPRENDI i dati"
    engine::Button* Command4; // chords
    engine::Button* Command2; // clear and draw afresh
    engine::Button* Command5; // "TRACCIA LE CURVE"
    engine::Button* Command3; // "ESCI"
    // "Mostra la costruzione", F5: plays the most recent curve set step by step.
    QAction* MostraCostruzione;

    // P1, CX, CY, the plot inputs and the construction's own members.
    curves::PlotMembers m;

    void Form_Activate() override;
    double LeggiText1() override;
    double LeggiText2() override;
    double LeggiText3() override;
    double LeggiText4() override;
    void CALCOLA();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

    engine::CanvasWidget& canvas() { return *canvasWidget(); }
    player::ConstructionPlayer& player() { return *player_; }
    // The canvas as the window draws on it, noting the figure; and the figure's menu.
    figure::RecordingCanvas& plot() { return *plot_; }
    figure::FigureMenu& figureMenu() { return *figureMenu_; }
    // The plot's model: its curve sets, their records, their undo and redo, its file.
    document::PlotDocument& document() { return *document_; }
    // The menu's entries and the window's shortcuts; "Annulla" and "Ripeti" among them.
    PlotActions& plotActions() { return *actions_; }
    PlotActions& undoEntries() { return *actions_; }
    // Saving and opening the construction, on the figure's menu.
    document::ConstructionMenu& constructionMenu() { return *constructionMenu_; }

signals:
    // An opened construction gave the segment values, for the entry window to show.
    void segmentValuesOpened();

private:
    curves::SegmentValue VALa() const override;
    curves::SegmentValue VALb() const override;
    curves::SegmentValue VALc() const override;
    curves::SegmentValue VALd() const override;
    curves::PaletteIndex Miocolor() const override;
    void setMiocolor(curves::PaletteIndex value) override;
    bool chordsWanted() const override { return chords_; }
    void message(const std::string& text) override;
    // After an undo or a redo: the player's set is the most recent one left.
    void History_Changed();
    document::Construction construction() const override;
    bool openConstruction(const document::Construction& construction,
                          const std::function<bool(std::size_t)>& goOn) override;

    Navigation& navigation_;
    SharedValues& values_; // Incr, VALa ... VALd, Miocolor
    bool chords_ = false;  // true only while the chords button's Click runs
    std::unique_ptr<figure::RecordingCanvas> plot_;
    figure::FigureMenu* figureMenu_;
    player::ConstructionPlayer* player_;
    // Made after the recording canvas and gone before it, whose records it follows.
    std::unique_ptr<document::PlotDocument> document_;
    PlotActions* actions_;
    document::ConstructionMenu* constructionMenu_;
    // The factor the plot was last set up with.
    double plotIncr_ = 0.0;
};

} // namespace windows
