#pragma once

// SetlistTagsEditor: the folders of a setlist sheet: a chip per live folder
// (ticked when chosen), a ticked chip per new name typed here, and "New" to
// type one. A new folder is only a name until the sheet stores the setlist.
// Main thread only.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

namespace Gtk {
class Entry;
class Revealer;
}  // namespace Gtk

namespace bramet {

class AppLocalizations;

class SetlistTagsEditor : public Gtk::Box {
public:
    SetlistTagsEditor(const AppLocalizations& l10n, std::vector<std::string> selected,
                      std::vector<std::string> available, std::function<void(std::vector<std::string>)> onChanged);

    const std::vector<std::string>& selected() const { return _selected; }
    void setAvailable(std::vector<std::string> available);
    void toggle(const std::string& name, bool on);
    void openInput();
    void submit(const std::string& text);
    void closeInput();

private:
    void rebuildChips();

    const AppLocalizations& _l10n;
    std::vector<std::string> _selected;
    std::vector<std::string> _available;
    std::function<void(std::vector<std::string>)> _onChanged;
    bool _inputOpen = false;
    bool _building = false;
    Gtk::Box* _chips = nullptr;
    Gtk::Revealer* _input = nullptr;
    Gtk::Entry* _entry = nullptr;
};

}  // namespace bramet
