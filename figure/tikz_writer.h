#pragma once

class QIODevice;

namespace figure {

struct Layout;

// Writes the figure as a TikZ picture in its own units, streamed; false when a write to the
// device fails or the progress stopped it.
bool writeTikz(QIODevice& device, const Layout& layout);

} // namespace figure
