#pragma once

// What shows instead of the app when the library database cannot be opened:
// a red error icon, two lines of text (the second says what is wrong when
// the cause is known: a read-only folder, a full disk, a library of a newer
// version, a file that is no library), a "Details" expander with the
// technical text and a focused "Retry". GTK's own look: nothing of the app
// (settings, theme) is available; the language is the system's (English,
// Spanish or Italian). Main thread only.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>

#include "core/data/database/storage_error.hpp"

namespace bramet {

class DatabaseErrorScreen : public Gtk::Box {
public:
    // `languageCode` none: the system's first language.
    explicit DatabaseErrorScreen(std::function<void()> retry, StorageErrorKind kind = StorageErrorKind::other,
                                 std::string detail = {}, std::string languageCode = {});

    Gtk::Button& retryButton() { return _retry; }
    Gtk::Label& messageLabel() { return _text; }
    Gtk::Expander& detailsExpander() { return _details; }
    Gtk::Label& detailsLabel() { return _detailText; }

protected:
    void on_map() override;

private:
    Gtk::Button _retry;
    Gtk::Label _text;
    Gtk::Expander _details;
    Gtk::Label _detailText;
    std::function<void()> _onRetry;
};

}  // namespace bramet
