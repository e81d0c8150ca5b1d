#pragma once

// Settings rows: GroupedTile (icon, title, subtitle or body, trailing control
// or chevron) and TileGroup, which stacks tiles 4 px apart and gives each its
// place so the group reads as one block with rounded ends.
// SettingsSectionLabel: the upper-case heading over a group. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/presentation/widgets/tile_position.hpp"

namespace bramet {

class GroupedTile : public Gtk::Box {
public:
    struct Parts {
        std::string title;
        std::optional<std::string> subtitle;
        Gtk::Widget* body = nullptr;      // managed
        Gtk::Widget* leading = nullptr;   // managed; replaces the icon
        std::string iconName;
        Gtk::Widget* trailing = nullptr;  // managed
        std::function<void()> onTap;      // the whole row presses (beside a trailing control, the rest of it)
        bool chevron = true;
        bool bodyBelow = false;
    };

    explicit GroupedTile(Parts parts);
    void setPosition(TilePosition position);
    TilePosition position() const { return _position; }
    bool hasChevron() const { return _chevron != nullptr; }

private:
    Gtk::Widget* _surface = nullptr;
    Gtk::Widget* _chevron = nullptr;
    TilePosition _position = TilePosition::single;
};

class TileGroup : public Gtk::Box {
public:
    // Tiles are managed widgets; each gets its position here.
    explicit TileGroup(const std::vector<GroupedTile*>& tiles);
};

class SettingsSectionLabel : public Gtk::Label {
public:
    explicit SettingsSectionLabel(const std::string& label);
};

}  // namespace bramet
