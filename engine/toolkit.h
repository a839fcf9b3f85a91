#pragma once

namespace engine {

// Fonts, accessibility and application-wide settings the windows expect; call once after the
// QApplication exists.
void prepareToolkit();

} // namespace engine
