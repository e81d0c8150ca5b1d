#pragma once

// HomeSelectionAppBar: the home screen's bar while song rows are selected.
// On the shared selection bar (close, "N selected", select all) it offers
// Add to Setlist, Move to another collection (with an Undo that sends each
// song back where it came from) and Delete (cleared at once, a progress bar
// only when the deletion takes over 300 ms, then an Undo; a deletion not
// undone is committed when its bar closes). The bar keeps no state: each
// action reads the holders when it starts. Main thread only.
//
//   auto* bar = Gtk::make_managed<HomeSelectionAppBar>(scope, HomeSelectionAppBar::Inputs{
//       .selection = versionUuids, .onClear = [..] { clear(); }, .onSelectAll = [..] { selectAll(); }});
//   bar->update(newInputs);   // on every change of the selection

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/providers/provider_scope.hpp"

namespace Gtk {
class Button;
}

namespace bramet {

class SelectionAppBar;
class SnackBarController;

class HomeSelectionAppBar : public Gtk::Box {
public:
    struct Inputs {
        std::vector<std::string> selection;  // version uuids, in selection order
        std::function<void()> onClear;
        std::function<void()> onSelectAll;   // none: the collection has no songs
        bool allSelected = false;
    };

    HomeSelectionAppBar(ProviderScope& scope, Inputs inputs);
    ~HomeSelectionAppBar() override;

    void update(Inputs inputs);
    std::string countText() const;

    void addToSetlist();
    void move();
    void remove();

    Gtk::Button& moveButton() { return *_move; }
    Gtk::Button& deleteButton() { return *_delete; }
    Gtk::Button& addButton() { return *_add; }

    // The song uuids of the selected versions: one per song still in the
    // library, in selection order.
    std::vector<std::string> selectedSongs() const;

private:
    void build();

    ProviderScope& _scope;
    Inputs _inputs;
    SelectionAppBar* _bar = nullptr;
    bool _withSelectAll = false;
    Gtk::Button* _add = nullptr;
    Gtk::Button* _move = nullptr;
    Gtk::Button* _delete = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace bramet
