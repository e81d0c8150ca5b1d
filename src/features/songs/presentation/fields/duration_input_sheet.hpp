#pragma once

// DurationInputSheet: a song's length as minutes and seconds in two small
// digit fields (_DigitSlot). Returns whole seconds, 1 to 5999; 0 for Remove.
// Main thread only.

#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "core/presentation/widgets/sheet_host.hpp"
#include "features/songs/presentation/fields/field_sheet_deps.hpp"

namespace bramet {

class DurationInputSheet : public Gtk::Box {
public:
    // Completes with none when dismissed, 0 for Remove, else the seconds.
    static Pending<std::optional<int>> show(FieldSheetDeps deps, std::optional<int> givenSeconds);

    DurationInputSheet(FieldSheetDeps deps, SheetRef<int> sheet, std::optional<int> givenSeconds);

    Gtk::Entry& minutesField() { return *_minutes; }
    Gtk::Entry& secondsField() { return *_seconds; }
    bool showsError() const { return _showError; }

private:
    bool isEmpty() const;
    void changed();
    void confirm();
    void setError(bool on);

    FieldSheetDeps _deps;
    SheetRef<int> _sheet;
    bool _showError = false;
    Gtk::Entry* _minutes = nullptr;
    Gtk::Entry* _seconds = nullptr;
    Gtk::Label* _error = nullptr;
    Gtk::Button* _apply = nullptr;
};

}  // namespace bramet
