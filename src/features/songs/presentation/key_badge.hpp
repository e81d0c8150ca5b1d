#pragma once

// KeyBadge: a small rounded badge with a musical key ("Am", "F#"), coloured
// by the key's pitch class so that every song in one key wears one colour
// (the high-contrast palette, for the current brightness and reading style).
// Main thread only.

#include <gtkmm/drawingarea.h>

#include <string>
#include <string_view>

#include "core/theme/app_colors.hpp"
#include "core/theme/theme_controller.hpp"

namespace bramet {

// 0-11: the key's pitch class, or for a text that names no root a stable
// hash of it, so that any text still gets one lasting colour.
int keyBadgeIndex(std::string_view key);
// (background, foreground) of the badge.
PaletteColors keyBadgeColors(std::string_view key, Brightness brightness, bool ink);

class KeyBadge : public Gtk::DrawingArea {
public:
    // `theme`: follows its brightness and reading style; it must outlive the badge.
    KeyBadge(std::string key, ThemeDataHolder& theme);

    void setKey(std::string key);
    const std::string& key() const { return _key; }
    PaletteColors colors() const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void measure();
    std::string _key;
    ThemeDataHolder& _theme;
};

}  // namespace bramet
