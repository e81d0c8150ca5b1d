/*
 * Builds the rows that settings screens put into a TileGroup: both makers fill a GroupedTile, name
 * it by its key and return it for the caller to place.
 */
#include "features/settings/presentation/widgets/settings_tiles.hpp"

#include <gtkmm/switch.h>

#include "core/theme/app_icon.hpp"

namespace bramet {

namespace {

Gtk::Widget* rowIcon(const std::string& icon) {
    auto* glyph = Gtk::make_managed<AppIcon>(icon, 24);
    glyph->get_style_context()->add_class("bramet-secondary-text");
    return glyph;
}

}  // namespace

GroupedTile* makeSwitchTile(const std::string& key, const std::string& title, std::optional<std::string> subtitle,
                            const std::string& icon, bool value, std::function<void(bool)> write) {
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    toggle->set_name(key + "_switch");
    toggle->set_active(value);
    toggle->get_accessible()->set_name(title);
    // Connected after set_active(), so putting in the starting value writes nothing.
    toggle->property_active().signal_changed().connect([toggle, write] { write(toggle->get_active()); });
    // The tap uses the `value` captured here, not the switch's state: built with true, each tap on
    // the row writes false. The row must therefore be built again once the setting changes.
    auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = title,
        .subtitle = std::move(subtitle),
        .leading = rowIcon(icon),
        .trailing = toggle,
        .onTap = [write, value] { write(!value); },
        .chevron = false,
    });
    tile->set_name(key);
    return tile;
}

GroupedTile* makeActionTile(const std::string& key, const std::string& title, std::optional<std::string> subtitle,
                            const std::string& icon, std::function<void()> onTap, bool chevron) {
    auto* tile = Gtk::make_managed<GroupedTile>(GroupedTile::Parts{
        .title = title,
        .subtitle = std::move(subtitle),
        .leading = rowIcon(icon),
        .onTap = std::move(onTap),
        .chevron = chevron,
    });
    tile->set_name(key);
    return tile;
}

}  // namespace bramet
