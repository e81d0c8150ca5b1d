#pragma once

// The statistics screen's building blocks: StatsCard (a full-width rounded
// panel with the app's surface border), StatsBarRow (title, subtitle, value
// and an optional thin bar filled to a fraction) and StatsRangeChip (a pill
// toggle). Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "core/theme/theme_controller.hpp"

namespace bramet {

class StatsCard : public Gtk::Box {
public:
    explicit StatsCard(int spacing = 12);
};

class StatsBarRow : public Gtk::Box {
public:
    struct Parts {
        std::string title;
        std::optional<std::string> subtitle;
        std::string value;
        double fraction = 0;
        bool showBar = false;
        Gtk::Widget* leading = nullptr;  // managed
    };
    StatsBarRow(ThemeDataHolder& theme, Parts parts);
    ~StatsBarRow() override;
    const Parts& parts() const { return _parts; }

private:
    class Bar;
    Parts _parts;
};

class StatsRangeChip : public Gtk::Button {
public:
    StatsRangeChip(const std::string& label, bool selected, std::function<void()> onTap);
    void setSelected(bool selected);
    bool selected() const { return _selected; }

private:
    bool _selected = false;
};

// Loads the screen's CSS once.
void installStatsCss(Gtk::Widget& anyWidget);

}  // namespace bramet
