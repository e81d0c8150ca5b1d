#pragma once

// One device of the library-online card: a 52 px rounded square with the
// kind's icon (filled, with an edit badge, for this device), the name
// ("Another device" when it has none) on at most two lines, and "this one"
// or the last contact under it. The chip is one button, for the pointer,
// the keyboard and assistive technology alike, named after the device
// ("Rename …" for this one). Names come from other devices: plain text,
// never markup. Main thread only.
//
// The chip paints its parts itself on the button, with its two texts laid
// out once at its width: a card with several chips lays them out and draws
// them at a fraction of what a tree of boxes, images and labels costs.

#include <functional>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gdkmm/rectangle.h>
#include <gtkmm/button.h>
#include <pangomm/layout.h>

#include "core/domain/date_time.hpp"
#include "core/presentation/widgets/style_frame.hpp"
#include "core/theme/color/color_utils.hpp"
#include "features/sync/presentation/sync_ui_state.hpp"

namespace bramet {

class AppLocalizations;

// The name a chip, the forget sheet, its dialog and snack bar show.
std::string syncDeviceDisplayName(const AppLocalizations& l10n, const std::optional<std::string>& name);
// The icon of a device kind.
const char* syncDeviceIcon(SyncDeviceKind kind);
// The chips' button rules (padding, hover) for one pair of card colours,
// each rule under `scope` (the selector of the card that holds them).
std::string syncDeviceChipCss(const std::string& scope, color::Argb background, color::Argb foreground);

class SyncDeviceChip : public Gtk::Button {
public:
    static constexpr int kWidth = 96;
    static constexpr int kSquare = 52;
    static constexpr int kBadge = 24;

    // `background` and `foreground`: the card's colours, which the square,
    // its icon, the badge and the texts are painted in.
    SyncDeviceChip(const AppLocalizations& l10n, const SyncDeviceEntry& entry, const DateTime& now,
                   color::Argb background, color::Argb foreground, std::function<void()> onTap);

    const std::string& nameText() const { return _name; }
    // "this one", the last contact, or nothing.
    const std::string& contactText() const { return _contact; }

    // Where each part is painted, in the chip's own coordinates, at its
    // present allocation: the square, the pencil badge in its lower right
    // corner (empty for another device), and the two texts' lines.
    Gdk::Rectangle squareArea() const;
    Gdk::Rectangle pencilArea() const;
    Gdk::Rectangle nameArea() const;
    Gdk::Rectangle contactArea() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;

private:
    // The parts at one content width, measured once and kept until the
    // width or the style changes.
    struct Parts {
        int width = -1;
        int nameHeight = 0;
        int contactHeight = 0;
    };
    // The button's padding and border around the painted parts.
    StyleFrame frame() const { return styleFrameOf(*this); }
    const Parts& partsAt(int contentWidth) const;
    int contentWidth() const;
    void makeLayouts() const;

    std::string _name;
    std::string _contact;
    const char* _icon;
    bool _self;
    color::Argb _background;
    color::Argb _foreground;
    mutable Glib::RefPtr<Pango::Layout> _nameLayout;
    mutable Glib::RefPtr<Pango::Layout> _contactLayout;
    mutable Parts _parts;
};

}  // namespace bramet
