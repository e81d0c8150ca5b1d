#pragma once

// The palette sheet's preview: four lyric lines of a sample song, drawn by
// the song viewer in its default settings, in a rounded outlined box. It
// writes no viewer setting and fetches nothing. Main thread only.

#include <gtkmm/widget.h>

#include "core/providers/provider_scope.hpp"
#include "core/theme/theme_controller.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

// The sample's ChordPro text.
const char* viewerPreviewChordPro();

Gtk::Widget* buildViewerPreview(ProviderScope& scope);

class ChordProViewer;
// Keeps a viewer in the app's current colours and reading style, now and on
// every theme change, while the viewer lives.
// Section labels follow the app's language.
void followAppTheme(ChordProViewer& viewer, ThemeDataHolder& theme, AppMessages& messages);

}  // namespace bramet
