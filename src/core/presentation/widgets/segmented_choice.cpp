/*
 * Makes a row of toggle buttons act as a single choice. A click goes through choose, which stores
 * the index, and refresh then sets every button from that index. The owner hears of a click only
 * when it changes the choice.
 */
#include "core/presentation/widgets/segmented_choice.hpp"

#include <gtkmm/stylecontext.h>
#include <gtkmm/togglebutton.h>

#include "core/presentation/widgets/component_css.hpp"

namespace bramet {

SegmentedChoice::SegmentedChoice(std::vector<Segment> segments, std::size_t selected,
                                 std::function<void(std::size_t)> onChoose, const std::string& keyPrefix,
                                 bool checkMark)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      _segments(std::move(segments)),
      _selected(selected),
      _onChoose(std::move(onChoose)),
      _checkMark(checkMark) {
    installComponentCss(*this);
    set_homogeneous(true);
    get_style_context()->add_class("linked");
    get_style_context()->add_class("bramet-segmented");
    for (std::size_t i = 0; i < _segments.size(); ++i) {
        auto* button = Gtk::make_managed<Gtk::ToggleButton>(_segments[i].label);
        button->set_name(keyPrefix + _segments[i].key);
        button->get_style_context()->add_class("bramet-segment");
        button->signal_toggled().connect([this, i] {
            if (_syncing) return;
            choose(i);
        });
        pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
        _buttons.push_back(button);
    }
    refresh();
    show_all();
}

// Sets the choice from code without calling the owner back; an index past the end is ignored.
void SegmentedChoice::select(std::size_t index) {
    if (index >= _buttons.size()) return;
    _selected = index;
    refresh();
}

// Clicking the selected segment makes GTK switch it off; refresh switches it back on, and nothing
// is reported.
void SegmentedChoice::choose(std::size_t index) {
    if (index >= _buttons.size()) return;
    const bool changed = index != _selected;
    _selected = index;
    refresh();
    if (changed && _onChoose) _onChoose(index);
}

void SegmentedChoice::refresh() {
    const bool was = _syncing;
    // set_active emits the toggled signal at once, which would re-enter choose without this flag.
    _syncing = true;
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
        _buttons[i]->set_active(i == _selected);
        // Built from the stored label each time, so check marks never pile up.
        if (_checkMark) _buttons[i]->set_label((i == _selected ? "✓ " : "") + _segments[i].label);
    }
    _syncing = was;
}

}  // namespace bramet
