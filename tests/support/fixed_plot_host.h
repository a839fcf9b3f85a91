#pragma once

#include "curves/calcola.h"

#include <string>

namespace testing_support {

// The windows around the construction reduced to fixed answers: the entry window's start values,
// a colour the construction may advance, input readers that leave the plot inputs as they are and
// no one to show a message to.
class FixedPlotHost : public curves::PlotHost {
public:
    curves::SegmentValue VALa() const override { return a; }
    curves::SegmentValue VALb() const override { return b; }
    curves::SegmentValue VALc() const override { return c; }
    curves::SegmentValue VALd() const override { return d; }
    curves::PaletteIndex Miocolor() const override { return colour; }
    void setMiocolor(curves::PaletteIndex value) override { colour = value; }
    void LeggiText1() override {}
    void LeggiText2() override {}
    void LeggiText3() override {}
    void LeggiText4() override {}
    bool chordsWanted() const override { return chords; }
    void message(const std::string& /*text*/) override {}

    curves::SegmentValue a = 86.0;
    curves::SegmentValue b = 55.0;
    curves::SegmentValue c = 112.0;
    curves::SegmentValue d = -27.0;
    curves::PaletteIndex colour = 0;
    bool chords = false;
};

} // namespace testing_support
