#pragma once

class QIODevice;

namespace figure {

struct Layout;

// Writes the figure as SVG, streamed; false when a write to the device fails or the progress
// stopped it.
bool writeSvg(QIODevice& device, const Layout& layout);

} // namespace figure
