#pragma once

// The platform's chooser of Bluetooth MIDI pedals: a modal dialog over the
// app's window that lists the pedals found so far (name and address) while
// discovery runs, in the app's language, with Cancel. Names come from the
// radio: shown as plain text only. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/dialog.h>
#include <gtkmm/listbox.h>

namespace bramet::plugins {

struct BleMidiCandidate {
    std::string address;
    std::string name;  // may be empty
};

class BleMidiChooser : public Gtk::Dialog {
public:
    // `language`: "es", "it", anything else English. `done` runs once, with
    // the pick or none (Cancel, Escape, the window closed).
    BleMidiChooser(Gtk::Window* parent, const std::string& language,
                   std::function<void(std::optional<BleMidiCandidate>)> done);

    // The pedals found so far, in the order given; the list keeps its rows' order.
    void show(const std::vector<BleMidiCandidate>& candidates);

private:
    void finish(std::optional<BleMidiCandidate> pick);

    Gtk::ListBox _list;
    std::vector<BleMidiCandidate> _shown;
    std::function<void(std::optional<BleMidiCandidate>)> _done;
};

}  // namespace bramet::plugins
