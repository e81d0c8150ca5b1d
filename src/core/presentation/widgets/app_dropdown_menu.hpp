#pragma once

// AppDropdownMenu<T>: the app's drop-down chooser (the instrument of the
// viewer settings, the backup frequency). The closed field fills its
// parent's width, a filled rounded box with the chosen label and an arrow
// that points up while the list is open; the list shows every entry, never
// filtered, with the chosen one highlighted; picking one closes the list and
// runs the action with its value. Main thread only.

#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Image;
class Label;
class Popover;
}  // namespace Gtk

namespace bramet {

// The field without the value type: entries by index.
class DropdownMenuField : public Gtk::ToggleButton {
public:
    DropdownMenuField(std::vector<std::string> labels, std::optional<std::size_t> selected,
                      std::function<void(std::size_t)> onChosen);
    ~DropdownMenuField() override;

    void setSelectedIndex(std::optional<std::size_t> index);
    std::optional<std::size_t> selectedIndex() const { return _selected; }
    bool isOpen() const { return _popover != nullptr; }
    // The open list's popover (tests), or none.
    Gtk::Popover* popover() const { return _popover; }
    // Picks entry `index` as a click on it would.
    void choose(std::size_t index);

protected:
    void on_toggled() override;

private:
    void open();
    void closed();
    std::vector<std::string> _labels;
    std::optional<std::size_t> _selected;
    std::function<void(std::size_t)> _onChosen;
    Gtk::Label* _text = nullptr;
    Gtk::Image* _arrow = nullptr;
    Gtk::Popover* _popover = nullptr;
};

template <typename T>
class AppDropdownMenu : public DropdownMenuField {
public:
    struct Entry {
        T value;
        std::string label;
    };

    AppDropdownMenu(std::optional<T> selected, std::vector<Entry> entries, std::function<void(const T&)> onSelected)
        : DropdownMenuField(labelsOf(entries), indexOf(entries, selected),
                            [this](std::size_t i) {
                                if (_onSelected) _onSelected(_entries[i].value);
                            }),
          _entries(std::move(entries)),
          _onSelected(std::move(onSelected)) {}

    void setSelected(const std::optional<T>& value) { setSelectedIndex(indexOf(_entries, value)); }

private:
    static std::vector<std::string> labelsOf(const std::vector<Entry>& entries) {
        std::vector<std::string> labels;
        for (const auto& e : entries) labels.push_back(e.label);
        return labels;
    }
    static std::optional<std::size_t> indexOf(const std::vector<Entry>& entries, const std::optional<T>& value) {
        if (!value) return std::nullopt;
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.value == *value; });
        if (it == entries.end()) return std::nullopt;
        return static_cast<std::size_t>(it - entries.begin());
    }

    std::vector<Entry> _entries;
    std::function<void(const T&)> _onSelected;
};

}  // namespace bramet
