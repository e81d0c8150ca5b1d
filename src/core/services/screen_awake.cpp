#include "core/services/screen_awake.hpp"

#include <algorithm>
#include <stdexcept>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include "core/presentation/root_overlay.hpp"

namespace bramet {

void ScreenAwake::hold(const void* owner) {
    bool wasEmpty = _holders.empty();
    if (std::find(_holders.begin(), _holders.end(), owner) == _holders.end()) _holders.push_back(owner);
    if (wasEmpty) apply(true);
}

void ScreenAwake::release(const void* owner) {
    auto it = std::find(_holders.begin(), _holders.end(), owner);
    if (it == _holders.end()) return;
    _holders.erase(it);
    if (_holders.empty()) apply(false);
}

void ScreenAwake::apply(bool enable) {
    if (!_toggle) return;
    try {
        auto switching = _toggle(enable);
        // Started, not awaited; a failure is ignored without a log line.
        if (switching.valid()) switching.onDone([switching] { (void)switching.failed(); });
    } catch (...) {
    }
}

ScreenAwake::Toggle sessionInhibitToggle(Gtk::Widget& widget) {
    auto cookie = std::make_shared<guint>(0);
    auto application = std::make_shared<GtkApplication*>(nullptr);
    return [&widget, cookie, application](bool enable) -> Task<> {
        if (enable) {
            GtkWidget* top = gtk_widget_get_toplevel(widget.gobj());
            GtkWindow* window = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
            GtkApplication* app = window ? gtk_window_get_application(window) : nullptr;
            if (app == nullptr) throw std::runtime_error("not in an application window");
            if (*cookie != 0) co_return;
            *cookie = gtk_application_inhibit(app, window,
                                              static_cast<GtkApplicationInhibitFlags>(GTK_APPLICATION_INHIBIT_IDLE |
                                                                                      GTK_APPLICATION_INHIBIT_SUSPEND),
                                              "A song is on screen");
            if (*cookie == 0) throw std::runtime_error("the session refused the inhibit");
            *application = app;
        } else if (*cookie != 0 && *application != nullptr) {
            gtk_application_uninhibit(*application, *cookie);
            *cookie = 0;
        }
        co_return;
    };
}

const Provider<ScreenAwake> screenAwakeProvider{"screenAwake", [](ProviderScope& scope) {
                                                   return std::make_shared<ScreenAwake>(
                                                       sessionInhibitToggle(scope.get(rootOverlayProvider)));
                                               }};

ScreenAwakeWhileShown::ScreenAwakeWhileShown(ScreenAwake& awake, AppLifecycle& lifecycle)
    : _awake(awake), _awakeLife(awake.life()) {
    _awake.hold(this);
    _connections.add(lifecycle.state().signalChanged().connect([this](AppLifecycleState state) {
        if (_awakeLife.expired()) return;
        if (state == AppLifecycleState::resumed) {
            _awake.hold(this);
        } else {
            _awake.release(this);
        }
    }));
}

ScreenAwakeWhileShown::~ScreenAwakeWhileShown() {
    if (!_awakeLife.expired()) _awake.release(this);
}

}  // namespace bramet
