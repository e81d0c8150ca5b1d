#pragma once

// Tooltips that never cover the widget they explain. GTK anchors a tooltip
// below a small widget but, once a widget is taller than 48 px (the stage
// buttons, the live island's), at the pointer: it then lies over the lower
// part of the button the person is about to press. Installed once per
// process; from then on a tooltip window that would overlap its widget is
// moved just below it (or just above it where the monitor ends).
// Main thread only.

namespace bramet {

void keepTooltipsOffTheirWidgets();

}  // namespace bramet
