#pragma once

// The root of the app under one provider scope: the root overlay with the
// router's pages, the root chain's routines, and the window's key handler
// and lifecycle, attached once the root is in a window. Main thread only.

#include <memory>

#include <gtkmm/widget.h>

#include "core/presentation/after_first_frame.hpp"
#include "core/presentation/root_chain.hpp"
#include "core/presentation/root_overlay.hpp"
#include "app/presentation/settings_failure_notices.hpp"
#include "core/providers/provider_scope.hpp"

namespace bramet {

class AppRoot {
public:
    // Builds the root and shows the router's first location.
    explicit AppRoot(ProviderScope& scope);
    ~AppRoot();
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;

    RootOverlay& widget() { return _overlay; }

private:
    void onHierarchyChanged(Gtk::Widget* previousToplevel);

    ProviderScope& _scope;
    RootOverlay& _overlay;
    std::unique_ptr<RootChain> _chain;
    std::unique_ptr<SettingsFailureNotices> _settingsNotices;
    // The settings hub, built once while the app is idle after its first frame.
    std::unique_ptr<AfterFirstFrame> _prepareHub;
    sigc::connection _hierarchy;
};

// The look every page shares (an opaque page background, so a page sliding
// over another hides it). Installed once per screen.
void installPageStyle();

}  // namespace bramet
