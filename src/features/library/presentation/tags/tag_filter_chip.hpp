#pragma once

// TagFilterChip: one label as a chip in its palette colour (pastel), bold,
// with a check while selected; the filter sheet, the tag picker and the
// setlist screens share it. A tap asks for the other state through
// `onSelected` and leaves the chip as it is until setSelected (the owner's
// state decides). An optional long press (also right click, the Menu key)
// runs `onLongPress`. Also the chip look the key chips of the filter sheet
// use. Main thread only.

#include <functional>
#include <string>

#include <memory>

#include <gtkmm/togglebutton.h>

#include "core/theme/theme_controller.hpp"
#include "features/collections/presentation/long_press_button.hpp"
#include "features/songs/domain/models/tag.hpp"

namespace bramet {

class AppIcon;

// The chip look: the base rule of every filter chip, then the chip's own.
void styleFilterChip(Gtk::Widget& chip, const std::string& css);
// The palette colours of a key chip (high contrast) or a tag chip (pastel,
// filled at 80 % while unselected); the ink style fills with the primary.
std::string filterChipPaletteCss(const ThemeData* theme, int index, bool tag);

class TagFilterChip : public Gtk::ToggleButton {
public:
    TagFilterChip(const ThemeData* theme, Tag tag, bool selected, std::function<void(bool)> onSelected,
                  std::function<void()> onLongPress = {});

    const Tag& tag() const { return _tag; }
    bool selected() const { return get_active(); }
    void setSelected(bool selected);

protected:
    void on_clicked() override;
    bool on_key_press_event(GdkEventKey* event) override;

private:
    Tag _tag;
    std::function<void(bool)> _onSelected;
    AppIcon* _check = nullptr;
    std::unique_ptr<LongPressGestures> _gestures;  // none without a long-press action
    bool _syncing = false;
};

}  // namespace bramet
