#pragma once

class QIODevice;

namespace figure {

struct Layout;

// Writes the figure as a one-page PDF, streamed; false when a write to the device fails or the
// progress stopped it.
bool writePdf(QIODevice& device, const Layout& layout);

} // namespace figure
