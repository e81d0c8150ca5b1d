#pragma once

// The Filter & Sort sheet: the sort segments and direction, the key grid,
// the sheet (version) chips and the label chips, "Clear filters" and
// "Apply". It edits copies; every way of closing it (Apply, Esc, a click
// outside, a drag) hands the five values back once, only when one of them
// changed. The caller stores nothing until then. Main thread only.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/togglebutton.h>
#include <sigc++/trackable.h>

#include "core/providers/provider_scope.hpp"
#include "features/library/presentation/filters/library_filters_sheet_state.hpp"

namespace Gtk {
class Button;
class FlowBox;
class Label;
}  // namespace Gtk

namespace bramet {

class TagFilterChip;

struct LibraryFiltersInputs {
    LibrarySortAndFilters values;
    std::vector<VersionFilter> versionFilters;  // offered for the unfiltered list, in order
    std::set<std::string> usedTagIds;           // tags carried by a song of the unfiltered list
    bool numbered = false;                      // the collection is numbered
};

using LibraryFiltersChanged = std::function<void(const LibrarySortAndFilters&)>;

// The sheet's body. Public for tests, which drive its chips directly.
class LibraryFiltersSheetContent : public Gtk::Box {
public:
    LibraryFiltersSheetContent(ProviderScope& scope, std::shared_ptr<LibraryFiltersSheetState> state,
                               std::function<void()> apply);
    ~LibraryFiltersSheetContent() override;

    LibraryFiltersSheetState& state() { return *_state; }
    Gtk::ToggleButton& sortSegment(const std::string& field);
    Gtk::Button& directionButton() { return *_direction; }
    Gtk::ToggleButton& keyChip(int pitchClass) { return *_keys.at(pitchClass); }
    Gtk::ToggleButton& allKeysChip() { return *_allKeys; }
    // The version and tag sections as shown now (null while hidden).
    Gtk::Widget* versionSection() const;
    Gtk::Widget* tagSection() const;
    std::vector<std::string> tagChipNames() const;
    Gtk::Button& clearButton() { return *_clear; }
    Gtk::Button& applyButton() { return *_apply; }

private:
    void refresh();
    void rebuildTags();
    Gtk::ToggleButton* chip(const std::string& text, std::function<void()> onTap);

    ProviderScope& _scope;
    std::shared_ptr<LibraryFiltersSheetState> _state;
    std::vector<std::pair<std::string, Gtk::ToggleButton*>> _segments;
    Gtk::Button* _direction = nullptr;
    Gtk::Label* _directionLabel = nullptr;
    Gtk::ToggleButton* _allKeys = nullptr;
    std::vector<Gtk::ToggleButton*> _keys;
    Gtk::Box* _versionBox = nullptr;
    Gtk::ToggleButton* _allVersions = nullptr;
    std::vector<std::pair<std::string, Gtk::ToggleButton*>> _versions;
    Gtk::Box* _tagBox = nullptr;
    Gtk::FlowBox* _tagChips = nullptr;
    Gtk::ToggleButton* _allTags = nullptr;
    std::vector<std::pair<std::string, TagFilterChip*>> _tags;
    Gtk::Widget* _tagProgress = nullptr;
    Gtk::Button* _clear = nullptr;
    Gtk::Button* _apply = nullptr;
    bool _syncing = false;
    sigc::connection _tagConnection;
};

// Opens the sheet over the app. `changed` runs once the sheet has closed,
// only when one of the five values differs, while `owner` lives.
void showLibraryFiltersSheet(ProviderScope& scope, LibraryFiltersInputs inputs, sigc::trackable& owner,
                             LibraryFiltersChanged changed);

}  // namespace bramet
