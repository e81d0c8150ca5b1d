#pragma once

// A short inline notice under a card (a paste that found no link, an address
// that could not be opened): nothing without a notice, else an information
// pill 8 pixels below the content above it. The height change slides over
// 250 ms, at once when animations are off. Screen readers are told of each
// new notice. Main thread only.

#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

namespace bramet {

class UgNoticeSlot : public Gtk::Box {
public:
    UgNoticeSlot();

    void setNotice(std::optional<std::string> notice);
    const std::optional<std::string>& notice() const { return _notice; }

private:
    std::optional<std::string> _notice;
    Gtk::Revealer _revealer;
    Gtk::Label _text;
};

}  // namespace bramet
