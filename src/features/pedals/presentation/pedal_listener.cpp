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
constexpr std::int64_t kSpecial = 0x100000000;
}  // namespace

std::optional<std::int64_t> pedalKeyIdOf(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return pedal_keys::pageDown;
        case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return pedal_keys::pageUp;
        case GDK_KEY_Down: case GDK_KEY_KP_Down: return pedal_keys::arrowDown;
        case GDK_KEY_Up: case GDK_KEY_KP_Up: return pedal_keys::arrowUp;
        case GDK_KEY_Left: case GDK_KEY_KP_Left: return pedal_keys::arrowLeft;
        case GDK_KEY_Right: case GDK_KEY_KP_Right: return pedal_keys::arrowRight;
        case GDK_KEY_End: return kSpecial + 0x305;
        case GDK_KEY_Home: return kSpecial + 0x306;
        case GDK_KEY_Return: case GDK_KEY_KP_Enter: return kSpecial + 0x0d;
        case GDK_KEY_BackSpace: return kSpecial + 0x08;
        case GDK_KEY_Tab: return kSpecial + 0x09;
        case GDK_KEY_Escape: return kSpecial + 0x1b;
        case GDK_KEY_AudioPlay: return kSpecial + 0xa05;
        case GDK_KEY_AudioNext: return kSpecial + 0xa08;
        case GDK_KEY_AudioPrev: return kSpecial + 0xa09;
        default: break;
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return kSpecial + 0x801 + (keyval - GDK_KEY_F1);
    // Printable keys are their lower-case character.
    const guint32 unicode = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    if (unicode > 0x20 - 1 && unicode != 0x7f) return static_cast<std::int64_t>(unicode);
    return std::nullopt;
}

PedalListener::PedalListener(WindowKeys& keys, Inputs inputs) : _keys(keys), _in(std::move(inputs)) {
    _id = _keys.add([this](const GdkEventKey& event) { return onKey(event.keyval, event.state); });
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

bool PedalListener::onKey(guint keyval, guint state) {
    if (!_in.enabled()) return false;
    // Shortcuts with Ctrl or Alt belong to the app.
    if (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) return false;
    if (_in.inFront && !_in.inFront()) return false;
    auto id = pedalKeyIdOf(keyval);
    if (!id) return false;
    std::optional<PedalAction> action;
    const auto bindings = _in.bindings();
    for (auto candidate : allPedalActions) {
        const auto& keys = bindings.keysFor(candidate);
        if (std::find(keys.begin(), keys.end(), *id) != keys.end()) {
            action = candidate;
            break;
        }
    }
    if (!action && *id == 0x20) action = PedalAction::toggleAutoscroll;
    if (!action) return false;
    const auto now = _in.now();
    if (_last && now - *_last < kDebounce) return true;
    _last = now;
    _in.onAction(*action);
    return true;
}

}  // namespace bramet
