#pragma once

// The top of the home screen: the app bar (logo, "Bramet", Statistics and
// Settings) while nothing is selected, the selection bar in its place while
// song rows are selected. The selection bar is a slot: the shared bar
// (count, close, select all) until a fuller one is placed with
// setSelectionBar() or placeSelectionBarLater(). The first frame builds no
// selection bar: it is built in an idle turn after that frame, or with a
// selection made before then. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include "core/presentation/after_first_frame.hpp"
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
    // `place` builds the selection bar and hands it to setSelectionBar()
    // after the first frame or with the first selection, whichever comes
    // first (at once when a bar is built already).
    void placeSelectionBarLater(std::function<void()> place);
    // Shows the selection bar for a non-empty selection, the app bar otherwise.
    void showSelection(const HomeSelectionBarInputs& inputs);
    bool selectionShown() const { return get_visible_child_name() == "selection"; }

private:
    Gtk::Box _bar{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Widget* _selection = nullptr;
    std::function<void()> _placeSelection;
    std::unique_ptr<AfterFirstFrame> _selectionLater;
    HomeSelectionBarUpdate _update;
    HomeSelectionBarInputs _last;
};

}  // namespace bramet
