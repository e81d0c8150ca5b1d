#include "features/pedals/presentation/pedal_listener.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <algorithm>

#include "core/router/keys.hpp"
#include "core/router/navigator_view.hpp"
#include "core/router/router.hpp"

namespace bramet {

namespace {
constexpr std::chrono::milliseconds kDebounce{200};
}  // namespace

PedalListener::PedalListener(WindowKeys& keys, Inputs inputs) : _keys(keys), _in(std::move(inputs)) {
    _id = _keys.addAllPhases([this](const GdkEventKey& event, KeyPhase phase) { return onKey(event, phase); });
    if (_in.midi) _midi = _in.midi->subscribe([this](const MidiPress& press) { onMidi(press); });
}

PedalListener::PedalListener(WindowKeys& keys, Gtk::Widget& screen, Router& router, Inputs inputs)
    : PedalListener(keys, [&] {
          inputs.inFront = [&screen, &router, &keys] {
              if (!screen.get_mapped() || gtk_grab_get_current() != nullptr) return false;
              if (isTypingText(keys.window())) return false;
              auto routes = enclosingRoutes(screen);
              return std::all_of(routes.begin(), routes.end(),
                                 [&](Page* page) { return router.isTopOfItsNavigator(page->pageKey()); });
          };
          return std::move(inputs);
      }()) {}

PedalListener::~PedalListener() { _keys.remove(_id); }

bool PedalListener::listening() const {
    if (!_in.enabled()) return false;
    return !_in.inFront || _in.inFront();
}

bool PedalListener::onKey(guint keyval, guint state) {
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = keyval;
    event.state = state;
    return onKey(event, KeyPhase::down);
}

bool PedalListener::onKey(const GdkEventKey& event, KeyPhase phase) {
    // What follows a key-down that was taken goes with it, even when the
    // page has gone out of front since: a held pedal must not reach GTK as
    // auto-repeated Page Downs, nor a lone release reach a button.
    if (phase != KeyPhase::down) {
        const bool held = _held.contains(event.hardware_keycode);
        if (phase == KeyPhase::up) _held.erase(event.hardware_keycode);
        return held;
    }
    // A release this window never saw (the focus was elsewhere) leaves none behind.
    _held.erase(event.hardware_keycode);
    if (!_in.enabled()) return false;
    // Shortcuts with Ctrl or Alt belong to the app.
    if (isShortcutChord(event.state)) return false;
    if (_in.inFront && !_in.inFront()) return false;
    auto id = pedalKeyIdOf(event.keyval);
    if (!id) return false;
    std::optional<PedalAction> action = _in.bindings().actionForKey(*id);
    if (!action && *id == pedal_keys::space) action = PedalAction::toggleAutoscroll;
    if (!action) return false;
    _held.insert(event.hardware_keycode);
    fire(*action);
    return true;
}

void PedalListener::onMidi(const MidiPress& press) {
    if (!listening()) return;
    auto action = _in.bindings().actionForKey(press.trigger.id());
    if (action && _in.midi && _in.midi->claimPress()) fire(*action);
}

void PedalListener::fire(PedalAction action) {
    const auto now = _in.now();
    if (_last && now - *_last < kDebounce) return;
    _last = now;
    _in.onAction(action);
}

}  // namespace bramet
