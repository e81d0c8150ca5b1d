#pragma once

// SetlistFolderBar: the row of chips above the setlists list: "All (n)", one
// chip per folder of the current collection (and the filter's folder) with
// its icon and count, "Archived (n)" while it has setlists or is the filter,
// and "Create folder". A chip sets the list's filter. A long press, a right
// click or the Menu key on a folder chip opens its menu there: edit, reorder
// the folders, delete. It keeps no state of its own. Main thread only.

#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/scrolledwindow.h>

#include "core/providers/provider_scope.hpp"
#include "features/setlists/domain/setlist_folders.hpp"

namespace Gtk {
class Box;
class Button;
class Label;
class Popover;
class ToggleButton;
}  // namespace Gtk

namespace bramet {

class AppIcon;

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
    struct Chip {
        Gtk::ToggleButton* button = nullptr;
        Gtk::Label* label = nullptr;
        AppIcon* icon = nullptr;
        SetlistFilter filter;
        // A folder chip's menu gestures, alive as long as the chip.
        Glib::RefPtr<Gtk::GestureLongPress> longPress;
        Glib::RefPtr<Gtk::GestureMultiPress> secondary;
    };

    void refresh();
    void rebuild();
    Chip makeChip(const std::string& key, const std::string& glyph, int iconSize, const SetlistFilter& filter,
                  const std::optional<std::string>& folder);

    ProviderScope& _scope;
    Gtk::Box* _row = nullptr;
    FolderBarModel _model;
    std::set<std::string> _usedFolders;  // by the last list that came
    std::string _language;
    bool _built = false;
    bool _syncing = false;
    std::map<std::string, Chip> _chips;  // by widget name
    Gtk::Button* _create = nullptr;
    Gtk::Label* _createLabel = nullptr;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

public:
    ~SetlistFolderBar() override { *_alive = false; }
};

}  // namespace bramet
