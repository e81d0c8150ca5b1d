#pragma once

// The pedal page ("/settings/pedal"): try a pedal on the drawn preview, open
// each action to change its keys, restore the default keys with Undo, connect
// and forget Bluetooth MIDI pedals (where the platform has them), read
// troubleshooting help. While the page is in front it takes every key and
// MIDI press itself: a press lights its action for 700 ms and the caption
// names it. Escape, Go Back and Browser Back keep their meaning; Tab and the
// modifiers move as usual (shown, not taken); Enter and Space on a focused
// control press it; a volume or power key is shown but left to the system.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include <gdk/gdk.h>

#include "core/providers/provider_scope.hpp"
#include "core/providers/timer_source.hpp"
#include "core/router/route_state.hpp"
#include "features/pedals/presentation/pedal_screen_deps.hpp"
#include "features/pedals/presentation/providers/midi_input.hpp"
#include "features/settings/presentation/widgets/settings_page.hpp"

namespace bramet {

class PedalPreview;

Gtk::Widget* buildSettingsPedalRoutePage(const RouteState& state, ProviderScope& scope);

class SettingsPedalView : public SettingsPage {
public:
    SettingsPedalView(SettingsPageDeps page, PedalScreenDeps pedals, std::optional<std::int64_t> keyId);
    ~SettingsPedalView() override;

    std::optional<std::int64_t> shownKey() const { return _shownKey; }
    std::optional<PedalAction> litAction() const { return _lit; }
    PedalPreview* preview() const { return _preview; }

protected:
    Gtk::Widget* buildContent(const AppSettings& settings, const AppLocalizations& l10n) override;

private:
    bool listening();
    bool handleKey(const GdkEventKey& event);
    void showPress(std::int64_t keyId);
    void refreshPreview();
    void resetDefaults();

    PedalScreenDeps _pedals;
    std::optional<std::int64_t> _shownKey;
    std::optional<PedalAction> _lit;
    std::unique_ptr<TimerHandle> _clearTimer;
    std::unique_ptr<MidiInput::Subscription> _midi;
    PedalPreview* _preview = nullptr;
    int _keyHandler = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
