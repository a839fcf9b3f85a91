#pragma once

namespace engine {

// Makes the program's windows known to screen readers as frames named by their caption, with
// the active state, instead of unnamed fillers; call once after the QApplication exists.
void installAccessibility();

} // namespace engine
