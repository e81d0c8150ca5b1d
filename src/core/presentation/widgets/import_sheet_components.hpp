#pragma once

// The common look of the import sheets: a frame with an optional header
// (back arrow, bold title, trailing widget, subtitle) over the body, and a
// notice card. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace bramet {

class ImportSheetFrame : public Gtk::Box {
public:
    struct Options {
        std::optional<std::string> title;
        std::optional<std::string> subtitle;
        std::function<void()> onBack;  // none: no back arrow
        std::string backTooltip = "Back";
        Gtk::Widget* trailing = nullptr;
    };
    explicit ImportSheetFrame(Options options);
    // Where the sheet's content goes.
    Gtk::Box& body() { return _body; }
    Gtk::Button* backButton() { return _back; }

private:
    Gtk::Box _body{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Button* _back = nullptr;
};

class ImportNoticeCard : public Gtk::Box {
public:
    ImportNoticeCard(const std::vector<std::string>& lines, const std::string& iconName);
};

// Small shared CSS of the import screens, added once per screen.
void addImportStyles(Gtk::Widget& widget);

}  // namespace bramet
