#pragma once

// The top of the home screen: the app bar (logo, "Bramet", Statistics and
// Settings) while nothing is selected, the selection bar in its place while
// song rows are selected. The selection bar is a slot: the shared bar
// (count, close, select all) until a fuller one is placed with
// setSelectionBar(). Main thread only.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include "core/providers/provider_scope.hpp"

namespace bramet {

class SelectionAppBar;

// What a selection bar is given on every change of the selection.
struct HomeSelectionBarInputs {
    std::vector<std::string> selection;  // version uuids, in selection order
    std::function<void()> clear;
    std::function<void()> selectAll;  // empty while the collection has no songs
    bool allSelected = false;
};
using HomeSelectionBarUpdate = std::function<void(const HomeSelectionBarInputs&)>;

class HomeAppBar : public Gtk::Stack {
public:
    explicit HomeAppBar(ProviderScope& scope);

    // Replaces the selection bar: `bar` (managed) is shown while rows are
    // selected and `update` runs on every change of the selection.
    void setSelectionBar(Gtk::Widget& bar, HomeSelectionBarUpdate update);
    // Shows the selection bar for a non-empty selection, the app bar otherwise.
    void showSelection(const HomeSelectionBarInputs& inputs);
    bool selectionShown() const { return get_visible_child_name() == "selection"; }

private:
    Gtk::Box _bar{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Widget* _selection = nullptr;
    HomeSelectionBarUpdate _update;
    HomeSelectionBarInputs _last;
};

}  // namespace bramet
