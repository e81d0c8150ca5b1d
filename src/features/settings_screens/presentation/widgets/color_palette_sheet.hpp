#pragma once

// The colours-and-contrast sheet: a small chord sheet drawn by the real
// viewer, the palette dots (the system accent among them when the desktop
// gives one) and the contrast choice. It stays open after every choice and,
// as the whole app re-themes at once, shows the new colours itself.
// Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "core/providers/provider_scope.hpp"
#include "core/providers/subscriptions.hpp"
#include "core/theme/color/color_utils.hpp"
#include "features/settings/domain/app_settings.hpp"
#include "l10n/app_messages.hpp"

namespace bramet {

class AppSettingsNotifier;
class SegmentedChoice;

// The palettes of the grid in order with their seed colours; the system
// palette only with an accent colour.
std::vector<std::pair<AppColorPalette, color::Argb>> paletteChoices(std::optional<color::Argb> accent);
// 5 columns for 9 palettes, 4 for 8 (half the count rounded up, kept in 4..5).
int paletteColumns(std::size_t count);

// One palette choice: a 44 px circle (mono: black and white halves), a ring
// when selected, a check, and the label under it.
class PaletteDot : public Gtk::DrawingArea {
public:
    PaletteDot(color::Argb colour, bool mono, bool selected);
    bool selected() const { return _selected; }
    bool mono() const { return _mono; }
    color::Argb colour() const { return _colour; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    color::Argb _colour;
    bool _mono;
    bool _selected;
};

class ColorPaletteSheet : public Gtk::Box {
public:
    struct Deps {
        AppSettingsNotifier& settings;
        AppMessages& messages;
        Observable<std::optional<color::Argb>>& accent;
        // Builds the preview (the viewer over the sample); none: no preview (tests of the grid alone).
        std::function<Gtk::Widget*()> preview;
    };

    static Pending<std::optional<bool>> show(ProviderScope& scope);

    explicit ColorPaletteSheet(Deps deps);

    // The dots as shown, in order (tests).
    std::vector<AppColorPalette> shownPalettes() const { return _shown; }
    void choosePalette(AppColorPalette palette);
    void chooseContrast(AppContrastMode mode);
    void keep(std::shared_ptr<SheetHandle> sheet) { _sheet = std::move(sheet); }

private:
    void scheduleRebuild();
    void rebuild();

    bool _rebuildQueued = false;
    std::shared_ptr<SheetHandle> _sheet;

    Deps _deps;
    Subscriptions _subscriptions;
    Gtk::Box _grid{Gtk::ORIENTATION_VERTICAL, 16};
    Gtk::Box _contrastSlot{Gtk::ORIENTATION_VERTICAL};
    std::vector<AppColorPalette> _shown;
};

}  // namespace bramet
