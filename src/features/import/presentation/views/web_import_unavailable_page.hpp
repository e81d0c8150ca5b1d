#pragma once

// The page on "/web-import" until importing from song sites is built: it
// says so, and Back leaves it. Main thread only.

#include <functional>

#include <gtkmm/box.h>

#include "l10n/app_messages.hpp"

namespace bramet {

class ProviderScope;
struct RouteState;

class WebImportUnavailablePage : public Gtk::Box {
public:
    WebImportUnavailablePage(AppMessages& messages, std::function<void()> back);
};

// The page of the "/web-import" route.
Gtk::Widget* buildWebImportRoutePage(const RouteState& state, ProviderScope& scope);

}  // namespace bramet
