#pragma once

// One device of the library-online card: a 52 px rounded square with the
// kind's icon (filled, with an edit badge, for this device), the name
// ("Another device" when it has none) on at most two lines, and "this one"
// or the last contact under it. The chip is one button for assistive
// technology, named after the device ("Rename …" for this one). Names come
// from other devices: plain text, never markup. Main thread only.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "core/domain/date_time.hpp"
#include "core/theme/color/color_utils.hpp"
#include "features/sync/presentation/sync_ui_state.hpp"

namespace bramet {

class AppLocalizations;

// The name a chip, the forget sheet, its dialog and snack bar show.
std::string syncDeviceDisplayName(const AppLocalizations& l10n, const std::optional<std::string>& name);
// The icon of a device kind.
const char* syncDeviceIcon(SyncDeviceKind kind);
// The chips' style rules for one pair of card colours, each rule under
// `scope` (the selector of the card that holds them).
std::string syncDeviceChipCss(const std::string& scope, color::Argb background, color::Argb foreground);

class SyncDeviceChip : public Gtk::Box {
public:
    static constexpr int kWidth = 96;
    static constexpr int kSquare = 52;

    // Coloured by the card's style sheet (syncDeviceChipCss).
    SyncDeviceChip(const AppLocalizations& l10n, const SyncDeviceEntry& entry, const DateTime& now,
                   std::function<void()> onTap);

    Gtk::Button& tapArea() { return _button; }

private:
    Gtk::Button _button;
};

}  // namespace bramet
