#pragma once

// BrametSearchField: the app's rounded search field: a search icon, one line
// of text and, while there is text, a clear button. Pressing the button
// empties the text and reports the empty text once. The text lives in the
// caller's buffer. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <functional>
#include <string>

#include "l10n/app_localizations.hpp"

namespace Gtk {
class Button;
class Entry;
}  // namespace Gtk

namespace bramet {

class BrametSearchField : public Gtk::Box {
public:
    struct Parts {
        Glib::RefPtr<Gtk::EntryBuffer> buffer;  // none: the field makes its own
        std::string hint;
        std::function<void(const std::string&)> onChanged;
        std::function<void(const std::string&)> onSubmit;
    };

    BrametSearchField(const AppLocalizations& l10n, Parts parts);

    Gtk::Entry& entry() { return *_entry; }
    Gtk::Button& clearButton() { return *_clear; }
    std::string text() const;

private:
    void syncClearButton();

    Parts _parts;
    Gtk::Entry* _entry = nullptr;
    Gtk::Button* _clear = nullptr;
    bool _clearing = false;
};

}  // namespace bramet
