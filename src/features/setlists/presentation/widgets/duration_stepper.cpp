/*
 * Lays out the row once and then changes only the value text and the two actions. Clicks go
 * through handlers that look up the current action each time, so update() can swap actions without
 * reconnecting signals.
 */
#include "features/setlists/presentation/widgets/duration_stepper.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/theme/app_icon.hpp"
#include "features/setlists/presentation/widgets/setlist_css.hpp"

namespace bramet {

DurationStepper::DurationStepper(Parts parts) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    get_style_context()->add_class("setlist-stepper");
    auto* label = Gtk::make_managed<Gtk::Label>(parts.label);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->get_style_context()->add_class("setlist-stepper-label");
    pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    _minus = Gtk::make_managed<Gtk::Button>();
    _minus->add(*Gtk::make_managed<AppIcon>("remove", 20));
    _minus->set_name(parts.minusKey);
    _minus->signal_clicked().connect([this] {
        // Copied first: the action may replace it through update().
        if (auto action = _onMinus) action();
    });
    _value = Gtk::make_managed<Gtk::Label>();
    // A minimum width, so that the buttons do not shift when a short text changes length.
    _value->set_size_request(76, -1);
    _value->get_style_context()->add_class("setlist-stepper-value");
    _plus = Gtk::make_managed<Gtk::Button>();
    _plus->add(*Gtk::make_managed<AppIcon>("add", 20));
    _plus->set_name(parts.plusKey);
    _plus->signal_clicked().connect([this] {
        if (auto action = _onPlus) action();
    });
    pack_start(*_minus, Gtk::PACK_SHRINK);
    pack_start(*_value, Gtk::PACK_SHRINK);
    pack_start(*_plus, Gtk::PACK_SHRINK);
    // Comes after all three widgets exist, since update() writes to each of them.
    update(std::move(parts.valueText), std::move(parts.onMinus), std::move(parts.onPlus));
    signal_realize().connect([this] { installSetlistCss(*this); });
}

// Replaces both actions at once: passing an empty function removes the old action and greys out
// its button. An owner at its lower limit passes none for onMinus and keeps onPlus.
void DurationStepper::update(std::string valueText, std::function<void()> onMinus, std::function<void()> onPlus) {
    _value->set_text(valueText);
    _onMinus = std::move(onMinus);
    _onPlus = std::move(onPlus);
    _minus->set_sensitive(static_cast<bool>(_onMinus));
    _plus->set_sensitive(static_cast<bool>(_onPlus));
}

std::string DurationStepper::valueText() const { return _value->get_text(); }

}  // namespace bramet
