#pragma once

// SegmentedChoice: a full-width row of joined segments, exactly one chosen.
// A press on another segment chooses it and tells the owner; a press on the
// chosen one keeps it. With `checkMark` the chosen segment shows a check
// before its label. Segments are named <keyPrefix><key> for keys and tests.
// Main thread only.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

namespace Gtk {
class ToggleButton;
}

namespace bramet {

class SegmentedChoice : public Gtk::Box {
public:
    struct Segment {
        std::string key;
        std::string label;
    };

    SegmentedChoice(std::vector<Segment> segments, std::size_t selected, std::function<void(std::size_t)> onChoose,
                    const std::string& keyPrefix, bool checkMark = false);

    std::size_t selected() const { return _selected; }
    // Moves the choice without telling the owner (a value that changed elsewhere).
    void select(std::size_t index);
    // Chooses a segment as a press would.
    void choose(std::size_t index);
    Gtk::ToggleButton& segment(std::size_t index) { return *_buttons.at(index); }

private:
    void refresh();

    std::vector<Segment> _segments;
    std::vector<Gtk::ToggleButton*> _buttons;
    std::size_t _selected;
    std::function<void(std::size_t)> _onChoose;
    bool _checkMark;
    bool _syncing = false;
};

}  // namespace bramet
