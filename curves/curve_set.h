#pragma once

#include "curves/calcola.h"
#include "curves/canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace curves {

// What one curve set was drawn with: the segment values, the plot inputs every step read, the
// plot's members, the chords request and the colour. Kept when the set is drawn, so that it can be
// drawn or played again whatever the boxes and the segment values hold later.
struct CurveSet {
    double VALa = 0.0;
    double VALb = 0.0;
    double VALc = 0.0;
    double VALd = 0.0;
    double V1e = 0.0;
    double V2e = 0.0;
    double PX = 0.0;
    double PY = 0.0;
    float P1 = 0.0f;
    float CX = 0.0f;
    float CY = 0.0f;
    bool chords = false;
    // The palette index the set's first dots were drawn in: the colour counter as the run raised
    // it at its start (so the counter before the run was colour - 1).
    PaletteIndex colour = 0;

    // The counter before the run, and after it: a counter raised to 14 folds to 1 at the end of
    // the first step, and the rest of the set is drawn in that.
    PaletteIndex counterBefore() const { return static_cast<PaletteIndex>(colour - 1); }
    PaletteIndex counterAfter() const { return colour == 14 ? PaletteIndex{1} : colour; }
    // The colours its drawing takes: the first step's dots, the rest's, the chords' one index
    // above those (when drawn with chords) and the curve's black.
    std::vector<PaletteIndex> colours() const;

    // Bit for bit, so that equal sets draw exactly the same pixels.
    bool operator==(const CurveSet& other) const;
    std::uint64_t hash() const;
};

// The construction set up to draw a set again: the plot's members as the set had them, the
// segments taken in and the plot inputs as every step read them, and the windows around it
// answering with the set's values, giving no messages.
class SetReplay : public PlotHost {
public:
    explicit SetReplay(const CurveSet& set);

    PlotMembers members;

    SegmentValue VALa() const override { return set_.VALa; }
    SegmentValue VALb() const override { return set_.VALb; }
    SegmentValue VALc() const override { return set_.VALc; }
    SegmentValue VALd() const override { return set_.VALd; }
    PaletteIndex Miocolor() const override { return Miocolor_; }
    void setMiocolor(PaletteIndex value) override { Miocolor_ = value; }
    double LeggiText1() override { return set_.V1e; }
    double LeggiText2() override { return set_.V2e; }
    double LeggiText3() override { return set_.PX; }
    double LeggiText4() override { return set_.PY; }
    bool chordsWanted() const override { return set_.chords; }
    void message(const std::string& /*text*/) override {}

private:
    CurveSet set_;
    PaletteIndex Miocolor_;
};

} // namespace curves
