#pragma once

// SetlistSetHeaderRow: "Set 2 ·  at least 45:00" and a thin rule, the row
// before the first entry of each set in a setlist's list. Main thread only.

#include <gtkmm/box.h>

#include "features/setlists/domain/setlist_timing.hpp"

namespace bramet {

class AppLocalizations;

class SetlistSetHeaderRow : public Gtk::Box {
public:
    SetlistSetHeaderRow(const AppLocalizations& l10n, const SetlistSetBlock& block);

    // The row's texts as shown, for tests and screen readers.
    std::string text() const { return _text; }

private:
    std::string _text;
};

}  // namespace bramet
