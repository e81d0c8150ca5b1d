#pragma once

// Taps on a small control over a large surface that also takes taps (a chord
// chip on the song sheet, the stage banner over the page-turn zones): the
// control, wrapped in ClaimsTap, claims every pointer that goes down on it;
// the surface's recognizers made with ignoreClaimedPointers() skip claimed
// pointers, so one tap never counts twice. A claim ends in an idle after the
// release or cancel, when every handler has seen that event. Main thread only.

#include <gdk/gdk.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesture.h>
#include <gtkmm/gesturemultipress.h>

#include <cstdint>
#include <memory>
#include <set>

#include "core/providers/provider_scope.hpp"

namespace bramet {

// The registry of claimed pointers: one for the app, held by the scope.
class TapClaims {
public:
    using PointerId = std::uintptr_t;
    // A mouse is its device; each touch is its own sequence.
    static PointerId pointerOf(const GdkEvent* event);

    bool isClaimed(PointerId id) const { return _claimed.contains(id); }
    void claim(PointerId id) { _claimed.insert(id); }
    // Frees the pointer after the current event has been delivered everywhere.
    void releaseAfterEvent(PointerId id);

private:
    std::set<PointerId> _claimed;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

public:
    ~TapClaims() { *_alive = false; }
};

inline const Provider<TapClaims> tapClaimsProvider{"tapClaims",
                                                    [](ProviderScope&) { return std::make_shared<TapClaims>(); }};

class ClaimsTap : public Gtk::EventBox {
public:
    ClaimsTap(TapClaims& claims, Gtk::Widget& child);

private:
    void onPointer(bool down);
    TapClaims& _claims;
    Glib::RefPtr<Gtk::GestureMultiPress> _watch;
};

// Makes a surface's gesture deny pointers that a ClaimsTap claimed.
void ignoreClaimedPointers(const Glib::RefPtr<Gtk::Gesture>& gesture, TapClaims& claims);

}  // namespace bramet
