/*
 * A changed value restarts the animator, whose progress sets the children's opacity and queues an
 * allocation, where the visible ones are moved by what remains of the shift.
 */
#include "features/viewer/presentation/versions/slide_on_change.hpp"

#include <algorithm>

namespace bramet {

SlideOnChange::SlideOnChange()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), _animator(std::chrono::milliseconds(250), curves::easeOutCubic) {}

void SlideOnChange::setValue(const std::string& value, int direction) {
    const bool first = !_hasValue;
    _hasValue = true;
    // The first value is only recorded, so the initial content appears in place.
    if (!first && value == _value) return;
    _value = value;
    if (first) return;
    _direction = direction < 0 ? -1 : 1;
    // Reduced motion: the content only fades.
    _shifting = Animator::animationsEnabled();
    apply(0);
    _animator.start(*this, [this](double t) { apply(t); });
}

// With direction 1 and _t at 0.25 this gives 0.75 * 32 = 24 px.
double SlideOnChange::shift() const { return _shifting ? (1.0 - _t) * _direction * 32.0 : 0.0; }

void SlideOnChange::apply(double t) {
    _t = std::clamp(t, 0.0, 1.0);
    for (auto* child : get_children()) child->set_opacity(_t);
    queue_allocate();
}

void SlideOnChange::on_size_allocate(Gtk::Allocation& allocation) {
    // The base class puts the children back at rest on each pass, so offsets do not add up.
    Gtk::Box::on_size_allocate(allocation);
    const int dx = static_cast<int>(shift());
    if (dx == 0) return;
    for (auto* child : get_children()) {
        if (!child->get_visible()) continue;
        Gtk::Allocation moved = child->get_allocation();
        moved.set_x(moved.get_x() + dx);
        child->size_allocate(moved);
    }
}

}  // namespace bramet
