#pragma once

// One choice of an import sheet: a round badge (an icon or a one-letter
// monogram) in the card's tint, a bold title and a one-line subtitle. A
// disabled card shows its note under the subtitle. Shared by the add-song
// sheet and the home screen's welcome cards. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm/button.h>

namespace bramet {

struct ImportSourceCardSpec {
    std::string name;  // widget name, for tests and screen readers' ids
    std::string title;
    std::string subtitle;
    std::string iconName;  // used when there is no monogram
    std::optional<std::string> monogram;
    std::uint32_t background = 0xFFE0E0E0;  // ARGB tint of the badge
    std::uint32_t foreground = 0xFF202020;
    std::function<void()> onTap;
    bool enabled = true;
    std::optional<std::string> disabledNote;
};

class ImportSourceCard : public Gtk::Button {
public:
    explicit ImportSourceCard(ImportSourceCardSpec spec);
    const ImportSourceCardSpec& spec() const { return _spec; }

private:
    ImportSourceCardSpec _spec;
};

}  // namespace bramet
