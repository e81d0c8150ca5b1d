#pragma once

// The welcome of an empty library, in the home screen's panel: a title and
// three ways to begin (bring songs from other apps, add one song, try the
// example song). Stateless; the home screen swaps it for the list as soon
// as a song or a second collection exists. Main thread only.

#include <gtkmm/scrolledwindow.h>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class HomeEmptyLibraryPlaceholder : public Gtk::ScrolledWindow {
public:
    explicit HomeEmptyLibraryPlaceholder(ProviderScope& scope);
};

}  // namespace bramet
