#include "core/presentation/widgets/claims_tap.hpp"

#include <glibmm/main.h>

namespace bramet {

TapClaims::PointerId TapClaims::pointerOf(const GdkEvent* event) {
    if (auto* sequence = gdk_event_get_event_sequence(event)) return reinterpret_cast<PointerId>(sequence);
    return reinterpret_cast<PointerId>(gdk_event_get_device(event));
}

void TapClaims::releaseAfterEvent(PointerId id) {
    // High priority: free before the next input event is read.
    Glib::signal_idle().connect_once(
        [alive = _alive, this, id] {
            if (*alive) _claimed.erase(id);
        },
        Glib::PRIORITY_HIGH_IDLE);
}

ClaimsTap::ClaimsTap(TapClaims& claims, Gtk::Widget& child) : _claims(claims) {
    set_name("claims_tap");
    set_visible_window(false);
    add(child);
    // In the capture phase the claim is made before the child or any surface
    // around it decides on the event; the gesture never claims the sequence,
    // so the child's own handlers work as usual.
    _watch = Gtk::GestureMultiPress::create(*this);
    _watch->set_button(0);
    _watch->set_propagation_phase(Gtk::PHASE_CAPTURE);
    _watch->signal_pressed().connect([this](int, double, double) { onPointer(true); });
    _watch->signal_released().connect([this](int, double, double) { onPointer(false); });
    _watch->signal_cancel().connect([this](GdkEventSequence*) { onPointer(false); });
    show_all();
}

void ClaimsTap::onPointer(bool down) {
    const GdkEvent* event = _watch->get_last_event(_watch->get_current_sequence());
    if (!event) return;
    const auto pointer = TapClaims::pointerOf(event);
    if (down) {
        _claims.claim(pointer);
    } else {
        _claims.releaseAfterEvent(pointer);
    }
}

void ignoreClaimedPointers(const Glib::RefPtr<Gtk::Gesture>& gesture, TapClaims& claims) {
    // A claimed pointer never counts as a tap, nor as either tap of a double tap.
    gesture->signal_begin().connect([gesture = gesture.operator->(), &claims](GdkEventSequence* sequence) {
        const GdkEvent* event = gesture->get_last_event(sequence);
        if (event && claims.isClaimed(TapClaims::pointerOf(event))) gesture->set_state(Gtk::EVENT_SEQUENCE_DENIED);
    }, false);  // before the gesture's own handler reports a press
}

}  // namespace bramet
