#pragma once

// A second library in the same process, as another copy of the app on the
// same desktop: its own data folder, its own window beside the first one (so
// clicks sent through the X server never land on the other), and no start-up
// maintenance. The caller adds the overrides it needs and starts it.

#include <gtkmm/window.h>

#include <filesystem>
#include <utility>

#include "app/presentation/start_up.hpp"

namespace bramet::test {

inline StartUpOptions secondLibraryOptions(Gtk::Window& window, std::filesystem::path folder) {
    window.set_default_size(420, 760);
    window.move(1400, 200);
    StartUpOptions options;
    options.appDataFolder = [folder = std::move(folder)] { return folder; };
    options.show = [&window](Gtk::Widget& root) {
        if (window.get_child()) window.remove();
        window.add(root);
        window.show_all();
        window.move(1400, 200);
    };
    options.maintenance = false;
    return options;
}

}  // namespace bramet::test
