#pragma once

#include "curves/calcola.h"

#include <string>

namespace testing_support {

// The windows around the construction reduced to fixed answers: the entry window's start values,
// a colour the construction may advance, plot inputs that hold still and no one to show a message
// to.
class FixedPlotHost : public curves::PlotHost {
public:
    curves::SegmentValue VALa() const override { return a; }
    curves::SegmentValue VALb() const override { return b; }
    curves::SegmentValue VALc() const override { return c; }
    curves::SegmentValue VALd() const override { return d; }
    curves::PaletteIndex Miocolor() const override { return colour; }
    void setMiocolor(curves::PaletteIndex value) override { colour = value; }
    double LeggiText1() override { return V1e; }
    double LeggiText2() override { return V2e; }
    double LeggiText3() override { return PX; }
    double LeggiText4() override { return PY; }
    bool chordsWanted() const override { return chords; }
    void message(const std::string& /*text*/) override {}

    curves::SegmentValue a = 86.0;
    curves::SegmentValue b = 55.0;
    curves::SegmentValue c = 112.0;
    curves::SegmentValue d = -27.0;
    curves::PaletteIndex colour = 0;
    bool chords = false;
    double V1e = 0.0;
    double V2e = 0.0;
    double PX = 0.0;
    double PY = 0.0;
};

} // namespace testing_support
