#pragma once

// SetlistFolderBar: the row of chips above the setlists list: "All (n)", one
// chip per folder of the current collection (and the filter's folder) with
// its icon and count, "Archived (n)" while it has setlists or is the filter,
// and "Create folder". A chip sets the list's filter. A long press, a right
// click or the Menu key on a folder chip opens its menu there: edit, reorder
// the folders, delete. It keeps no state of its own. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm/gesture.h>
#include <gtkmm/scrolledwindow.h>

#include "core/providers/provider_scope.hpp"
#include "features/setlists/domain/setlist_folders.hpp"

namespace Gtk {
class Box;
class Popover;
class ToggleButton;
}  // namespace Gtk

namespace bramet {

class SetlistFolderBar : public Gtk::ScrolledWindow {
public:
    enum class MenuChoice { edit, reorder, remove };

    explicit SetlistFolderBar(ProviderScope& scope);

    const FolderBarModel& model() const { return _model; }
    // The folder menu of `name`'s chip at (x, y) in the chip; none: its middle.
    Gtk::Popover* showFolderMenu(const std::string& name,
                                 std::optional<std::pair<double, double>> at = std::nullopt);
    void runMenuChoice(const std::string& name, MenuChoice choice);
    void createFolder();

private:
    void refresh();
    void rebuild();
    Gtk::ToggleButton* chip(const std::string& name, const std::string& icon, int iconSize, const std::string& text,
                            bool selected, SetlistFilter filter);

    ProviderScope& _scope;
    Gtk::Box* _row = nullptr;
    FolderBarModel _model;
    std::vector<Setlist> _latest;
    std::string _language;
    bool _built = false;
    std::vector<Glib::RefPtr<Gtk::Gesture>> _gestures;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

public:
    ~SetlistFolderBar() override { *_alive = false; }
};

}  // namespace bramet
