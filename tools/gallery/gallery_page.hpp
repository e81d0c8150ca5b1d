#pragma once

// The component gallery's page: every shared component over fakes, in one
// scrolling column, with buttons that open the sheets, the pickers, the menu
// and a snack bar. Not part of the app.

#include <memory>
#include <string>
#include <vector>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/presentation/widgets/snack_bar_host.hpp"
#include "core/providers/timer_source.hpp"
#include "core/theme/theme_controller.hpp"
#include "l10n/app_localizations.hpp"

namespace Gtk {
class Widget;
}

namespace bramet::gallery {

struct PickerSong {
    int id;
    std::string title;
    std::string artist;
    int tag;  // 0-3: which filter chip it passes
};

struct GalleryContext {
    const AppLocalizations& l10n;
    ThemeDataHolder& theme;
    TimerSource& timers;
    SheetHost& sheets;
    SnackBarHost& snacks;
    std::shared_ptr<const std::vector<PickerSong>> songs;  // 10,000 for the picker
};

std::shared_ptr<const std::vector<PickerSong>> makePickerSongs(int count);

// The page (managed).
Gtk::Widget* buildGalleryPage(GalleryContext& context);

// The sheets the gallery opens, also for its screenshots.
void openSelectionPicker(GalleryContext& context);
void openOptionPicker(GalleryContext& context);
void openFrameSheet(GalleryContext& context);
void openConfirm(GalleryContext& context);

}  // namespace bramet::gallery
