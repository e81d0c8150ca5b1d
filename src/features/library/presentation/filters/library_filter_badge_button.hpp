#pragma once

// The list header's "Filter & Sort" button: a tune icon with a badge of the
// active filter criteria (hidden at 0), tonal while any filter is active and
// plain otherwise. A press opens the Filter & Sort sheet; what it hands back
// goes to `onChanged` (the home screen stores the sort and replaces the
// filters). The button holds no state: give it new inputs with setInputs().
// Main thread only.
//
//   auto* button = buildLibraryFilterBadgeButton(scope, inputs, [&](const LibrarySortAndFilters& v) { ... });
//   header.packFilterSlot(*button);

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "features/library/presentation/filters/library_filters_sheet.hpp"

namespace bramet {

class LibraryFilterBadgeButton : public Gtk::Overlay {
public:
    LibraryFilterBadgeButton(ProviderScope& scope, LibraryFiltersInputs inputs, LibraryFiltersChanged onChanged);

    void setInputs(LibraryFiltersInputs inputs);
    int badgeCount() const { return _inputs.values.activeFilterCount(); }
    bool badgeShown() const { return _badge.get_visible(); }
    std::string badgeText() const { return _badge.get_text(); }
    bool tonal() const;
    Gtk::Button& button() { return _button; }

private:
    void refresh();
    void openFilters();

    ProviderScope& _scope;
    LibraryFiltersInputs _inputs;
    LibraryFiltersChanged _onChanged;
    Gtk::Button _button;
    Gtk::Label _badge;
};

// A managed button for the library list's header.
LibraryFilterBadgeButton* buildLibraryFilterBadgeButton(ProviderScope& scope, LibraryFiltersInputs inputs,
                                                        LibraryFiltersChanged onChanged);

}  // namespace bramet
