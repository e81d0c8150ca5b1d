#pragma once

// The top of the pedal page: a drawn two-switch page-turn pedal whose switch
// lights for the action of the last press, and a caption naming that press
// and what it does, so a pedal can be tried without opening a song.
// Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/theme/theme_controller.hpp"
#include "features/settings/domain/pedal_bindings.hpp"
#include "l10n/app_localizations.hpp"

namespace bramet {

// One switch of the drawn pedal (forward or back).
class PedalSwitch : public Gtk::DrawingArea {
public:
    PedalSwitch(PedalAction action, std::string label, ThemeDataHolder& theme);
    void setPressed(bool pressed);
    bool pressed() const { return _pressed; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    PedalAction _action;
    std::string _label;
    ThemeDataHolder& _theme;
    bool _pressed = false;
};

// What the caption says to screen readers for a key (none: nothing pressed).
std::string pedalPreviewAnnouncement(const AppLocalizations& l10n, std::optional<std::int64_t> keyId,
                                     const PedalBindings& bindings);

class PedalPreview : public Gtk::Box {
public:
    PedalPreview(const AppLocalizations& l10n, ThemeDataHolder& theme);
    // The caption follows `keyId` in `bindings`; a switch lights only for `lit`.
    void show(std::optional<PedalAction> lit, std::optional<std::int64_t> keyId, const PedalBindings& bindings);
    const std::string& announcement() const { return _announcement; }

private:
    const AppLocalizations& _l10n;
    ThemeDataHolder& _theme;
    PedalSwitch* _back;
    PedalSwitch* _forward;
    Gtk::Box* _caption;
    std::string _announcement;
};

}  // namespace bramet
